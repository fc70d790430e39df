# Link requests arrive from another program.
vell_fuzzer(fuzz_link_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_request.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../platform/dde_transport.cpp)
