# Settings files: the reader and the writer that keeps the rest of the file.
vell_fuzzer(fuzz_profile_read
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/profile_read.cpp ${CMAKE_SOURCE_DIR}/platform/profile.cpp
          ${CMAKE_SOURCE_DIR}/platform/name_keys.cpp ${CMAKE_SOURCE_DIR}/platform/file_save.cpp)
