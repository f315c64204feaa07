# The song index over a library of 10,000 chart folders and 2,000 MIDI files: the cold index
# beside reading every song file once, the warm start, a search keystroke and the memory; and
# the warm start through the trainer's windows.
if(TARGET trainer_library)
  tarvelo_add_bench(bench_library_index SOURCE library_index.cpp LIBS trainer_library)
endif()
if(TARGET trainer_gui)
  tarvelo_add_bench(bench_song_browser SOURCE song_browser.cpp LIBS trainer_gui)
endif()
