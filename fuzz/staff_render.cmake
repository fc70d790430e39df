# Drawing and hit-testing whatever the notation reader accepts.
file(GLOB VELL_FUZZ_STAFF_NOTATION CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/notation/*.cpp)
vell_fuzzer(fuzz_staff_render
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/staff_render.cpp ${VELL_FUZZ_STAFF_NOTATION}
                    ${CMAKE_SOURCE_DIR}/score_drawing/gdi_drawing.cpp
                    ${CMAKE_SOURCE_DIR}/editor/staff_geometry.cpp
            LIBS vellmidi vellplatform pugixml::pugixml PkgConfig::LIBZIP)
