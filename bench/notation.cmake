# Formatting, writing and reading a large score (24 staves of 5,000 bars).
vell_benchmark(bench_notation SOURCES ${CMAKE_CURRENT_LIST_DIR}/notation.cpp LIBS vellnotation vellmidi vellplatform)
