# The notation file reader, with a write-back-and-reread check. The notation sources
# include the MIDI conversion, so the MIDI library comes with them, and the MusicXML
# writer, so pugixml and libzip too.
file(GLOB VELL_FUZZ_NOTATION_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/notation/*.cpp)
vell_fuzzer(fuzz_vlm_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/vlm_read.cpp ${VELL_FUZZ_NOTATION_SOURCES}
            LIBS vellmidi vellplatform pugixml::pugixml PkgConfig::LIBZIP)

# Any score the notation reader takes exports to MusicXML that the 4.0 schema accepts.
set(VELL_FUZZ_MUSICXML_SCHEMA ${CMAKE_SOURCE_DIR}/../shared/musicxml CACHE PATH
    "Folder of the MusicXML 4.0 schema the MusicXML fuzz target validates against")
vell_fuzzer(fuzz_musicxml_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/musicxml_export.cpp
            ${VELL_FUZZ_NOTATION_SOURCES}
            LIBS vellmidi vellplatform pugixml::pugixml PkgConfig::LIBZIP LibXml2::LibXml2)
target_compile_definitions(fuzz_musicxml_export PRIVATE
  VELL_MUSICXML_SCHEMA="${VELL_FUZZ_MUSICXML_SCHEMA}")
