# The sequencer program's readers of outside data: the MIDI files it opens, the requests
# other programs poke at it, and the font lines of its settings.
vell_fuzzer(fuzz_sequencer_open SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequencer_open.cpp
            LIBS vellsequencer)
vell_fuzzer(fuzz_sequencer_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequencer_request.cpp
            LIBS vellsequencer)
vell_fuzzer(fuzz_sequencer_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequencer_settings.cpp
            LIBS vellsequencer)
