# The synthesizer: render-audio against FluidSynth's own renderer, and live door lateness.
# The program exports its stand-in for midiOutShortMsg, which stamps the engine's messages.
vell_benchmark(bench_synth SOURCES ${CMAKE_CURRENT_LIST_DIR}/synth.cpp LIBS vellmidi vellplatform ${CMAKE_DL_LIBS})
set_target_properties(bench_synth PROPERTIES ENABLE_EXPORTS ON)
target_compile_definitions(bench_synth PRIVATE VELL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
if(TARGET vellumtide)
  add_dependencies(bench_synth vellumtide)
endif()
