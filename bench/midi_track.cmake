vell_benchmark(midi_track_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/midi_track.cpp LIBS vellmidi)
