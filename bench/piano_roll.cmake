# The piano roll on a track of 1,000,000 events: a full repaint anywhere in the track, the
# play cursor followed through a playback, and paste at a selection.
vell_benchmark(bench_piano_roll SOURCES ${CMAKE_CURRENT_LIST_DIR}/piano_roll.cpp
               LIBS vellsequencer vellmidi vellwinlib velllink vellplatform)
