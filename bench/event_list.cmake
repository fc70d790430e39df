# The event list on long tracks: its first screen, scrolling, and Cut, Copy, Paste and
# Delete of long runs.
vell_benchmark(bench_event_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_list.cpp
               LIBS vellsequencer vellmidi vellwinlib velllink vellplatform)
