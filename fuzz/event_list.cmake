# The event list over any MIDI file the sequencer opens and any fragment pasted into it:
# its lines formatted, and a run of them edited, undone, cut and pasted.
vell_fuzzer(fuzz_event_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_list.cpp LIBS vellsequencer)
