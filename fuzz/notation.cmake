# The notation file reader, with a write-back-and-reread check. Built from the notation
# sources and the list module alone: neither needs the platform's Qt side.
file(GLOB VELL_FUZZ_NOTATION_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/notation/*.cpp)
vell_fuzzer(fuzz_vlm_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/vlm_read.cpp ${VELL_FUZZ_NOTATION_SOURCES}
            ${CMAKE_SOURCE_DIR}/midi/list.cpp)
