# The capture/script text form read by the scripted MIDI input device. The parser has no
# Qt or RtMidi in it, so it is built here on its own.
vell_fuzzer(fuzz_midi_script SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_script.cpp
            ${CMAKE_SOURCE_DIR}/platform/midi_script.cpp)
