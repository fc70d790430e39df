# The notation file reader, with a write-back-and-reread check. The notation sources
# include the MIDI conversion, so the MIDI library comes with them.
file(GLOB VELL_FUZZ_NOTATION_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/notation/*.cpp)
vell_fuzzer(fuzz_vlm_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/vlm_read.cpp ${VELL_FUZZ_NOTATION_SOURCES}
            LIBS vellmidi vellplatform)
