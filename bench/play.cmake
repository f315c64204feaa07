# Judging one stroke on large charts (the fakes stand in for clock, timers, ports and window).
if(TARGET trainer_test_support)
  tarvelo_add_bench(bench_play SOURCE play_judge.cpp LIBS trainer_test_support)
else()
  message(STATUS "bench_play needs the test fakes: configure with BUILD_TESTING=ON")
endif()
