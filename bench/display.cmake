# One highway frame on long charts: the repaint into the recording canvas, and the QPainter
# paint of a 1280 x 760 frame into an offscreen image (the fakes stand in for clock, timers
# and ports).
if(TARGET trainer_test_support AND TARGET trainer_gui)
  add_executable(bench_display ${CMAKE_CURRENT_SOURCE_DIR}/display_frame.cpp)
  target_include_directories(bench_display PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_display PRIVATE trainer_test_support trainer_gui
                                              benchmark::benchmark_main tarvelo::options)
else()
  message(STATUS "bench_display needs the test fakes and the Qt layer")
endif()
