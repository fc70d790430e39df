# The MIDI import into notation, with saving, reading back and exporting what it makes.
vell_fuzzer(fuzz_midi_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_import.cpp LIBS vellnotation vellmidi vellplatform)
