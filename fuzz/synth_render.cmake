# MIDI files played by the engine into the built-in synthesizer on the simulated clock.
vell_fuzzer(fuzz_synth_render SOURCES ${CMAKE_CURRENT_LIST_DIR}/synth_render.cpp LIBS vellmidi vellplatform)
