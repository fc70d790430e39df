# Random commands, selections and dialog answers on a small score: undoing all gives back
# the text it started with.
vell_fuzzer(fuzz_edit_undo SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_undo.cpp
            LIBS velleditor vellnotation vellscoredrawing vellwinlib velllink vellmidi vellplatform)
