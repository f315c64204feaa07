# The song index over a library of 10,000 chart folders and 2,000 MIDI files: the cold index
# beside reading every song file once, the warm start and a search keystroke.
if(TARGET trainer_library)
  tarvelo_add_bench(bench_library_index SOURCE library_index.cpp LIBS trainer_library)
endif()
