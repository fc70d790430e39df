# Recording, undoing and keeping undo steps on the large score (24 staves of 5,000 bars).
vell_benchmark(bench_edit_undo SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_undo.cpp
               LIBS velleditor vellnotation vellmidi vellplatform)
