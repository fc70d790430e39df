# Whole-program timing of the playback engine over the capture device (a minute long).
vell_benchmark(bench_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback.cpp LIBS vellmidi vellplatform)
