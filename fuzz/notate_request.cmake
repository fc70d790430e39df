# The path a "Notate" request carries comes from another program.
vell_fuzzer(fuzz_notate_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/notate_request.cpp
            LIBS velleditor vellnotation vellwinlib velllink vellmidi vellplatform)
