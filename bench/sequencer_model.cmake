vell_benchmark(sequencer_model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sequencer_model.cpp
               LIBS vellseq_model)
