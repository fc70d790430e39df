# Reading and writing a large Standard MIDI File.
vell_benchmark(bench_midi_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/midi_file.cpp LIBS vellmidi vellplatform)
