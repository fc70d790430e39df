# Exporting the large score (24 staves of 5,000 bars) as MusicXML.
vell_benchmark(bench_musicxml SOURCES ${CMAKE_CURRENT_LIST_DIR}/musicxml.cpp LIBS vellnotation vellmidi vellplatform)
