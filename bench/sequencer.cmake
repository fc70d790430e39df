# The sequencer program on a large piece: opening and listing it, saving it, the whole-track
# commands, and how the frame keeps up while a playback runs.
vell_benchmark(bench_sequencer SOURCES ${CMAKE_CURRENT_LIST_DIR}/sequencer.cpp
               LIBS vellsequencer vellmidi vellwinlib velllink vellplatform)
