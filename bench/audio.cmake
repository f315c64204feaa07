if(TARVELO_AUDIO)
  # The built-in synthesizer's cost: a dense song rendered to memory.
  tarvelo_add_bench(bench_audio SOURCE synth_render.cpp LIBS trainer_audio)
endif()
