# One highway frame on long charts: the repaint into the recording canvas, and the QPainter
# paint of a 1280 x 760 frame into an offscreen image (the fakes stand in for clock, timers
# and ports).
if(TARGET trainer_test_support AND TARGET trainer_gui)
  tarvelo_add_bench(bench_display SOURCE display_frame.cpp LIBS trainer_test_support trainer_gui)
else()
  message(STATUS "bench_display needs the test fakes and the Qt layer")
endif()
