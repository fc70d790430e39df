# The piano roll over any MIDI file the sequencer opens: drawn in each style, scrolled and
# zoomed, and edited with its tools.
vell_fuzzer(fuzz_piano_roll SOURCES ${CMAKE_CURRENT_LIST_DIR}/piano_roll.cpp LIBS vellsequencer)
