if(TARGET vellwinlib)
  vell_benchmark(winlib_idle SOURCES ${CMAKE_CURRENT_LIST_DIR}/winlib_idle.cpp LIBS vellwinlib vellplatform)
endif()
