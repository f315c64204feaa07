# One highway frame on long charts: the repaint into a display list, and the QPainter paint of
# a 1280 x 760 frame into an offscreen image.
if(TARGET trainer_gui)
  tarvelo_add_bench(bench_display SOURCE display_frame.cpp LIBS trainer_gui)
endif()
