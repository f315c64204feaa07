# The output section of the frame tick on a very large song (the test fakes stand in for clock,
# timers, ports and window).
if(TARGET trainer_test_support)
  add_executable(bench_midi_out ${CMAKE_CURRENT_SOURCE_DIR}/midi_out_routing.cpp)
  target_include_directories(bench_midi_out PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_midi_out PRIVATE trainer_test_support benchmark::benchmark_main
                                               tarvelo::options)
else()
  message(STATUS "bench_midi_out needs the test fakes: configure with BUILD_TESTING=ON")
endif()
