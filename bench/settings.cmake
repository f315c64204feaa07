# Opening the "Tracks" dialog on songs of many tracks.
if(TARGET trainer_gui)
  tarvelo_add_bench(bench_settings SOURCE tracks_dialog.cpp LIBS trainer_gui)
endif()
