# Track operations over tracks as a damaged file can leave them: any status, any data.
vell_fuzzer(fuzz_midi_track SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_track.cpp LIBS vellmidi vellplatform)
