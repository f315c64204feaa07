# Judging one stroke on large charts (the fakes stand in for clock, timers, ports and window).
if(TARGET trainer_test_support)
  add_executable(bench_play ${CMAKE_CURRENT_SOURCE_DIR}/play_judge.cpp)
  target_include_directories(bench_play PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_play PRIVATE trainer_test_support benchmark::benchmark_main
                                           tarvelo::options)
else()
  message(STATUS "bench_play needs the test fakes: configure with BUILD_TESTING=ON")
endif()
