vell_benchmark(platform_idle SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_idle.cpp LIBS vellplatform)
