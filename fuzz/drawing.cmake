# Drawing whatever the notation reader accepts.
file(GLOB VELL_FUZZ_DRAWING_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/notation/*.cpp)
vell_fuzzer(fuzz_vlm_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/vlm_draw.cpp ${VELL_FUZZ_DRAWING_SOURCES}
            LIBS vellmidi vellplatform pugixml::pugixml PkgConfig::LIBZIP)
