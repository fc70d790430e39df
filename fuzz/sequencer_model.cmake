# The sequencer's readers of outside data: patch set files, pattern libraries and clipboard
# fragments from other programs.
vell_fuzzer(fuzz_patch_set SOURCES ${CMAKE_CURRENT_LIST_DIR}/patch_set.cpp LIBS vellseq_model)
vell_fuzzer(fuzz_pattern_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/pattern_library.cpp
            LIBS vellseq_model)
vell_fuzzer(fuzz_fragment SOURCES ${CMAKE_CURRENT_LIST_DIR}/fragment.cpp LIBS vellseq_model)
