# Scores written as PDF files, laid out in pages: a quartet of 200 bars and the large score.
vell_benchmark(bench_printing SOURCES ${CMAKE_CURRENT_LIST_DIR}/printing.cpp
               LIBS vellscoredrawing vellnotation vellmidi vellplatform)
