# Standard MIDI File reader: opening, chunk skipping, track reading, and writing back.
vell_fuzzer(fuzz_smf_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/smf_read.cpp LIBS vellmidi vellplatform)
