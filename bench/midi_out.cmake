# The output section of the frame tick on a very large song (the test fakes stand in for clock,
# timers, ports and window).
if(TARGET trainer_test_support)
  tarvelo_add_bench(bench_midi_out SOURCE midi_out_routing.cpp LIBS trainer_test_support)
else()
  message(STATUS "bench_midi_out needs the test fakes: configure with BUILD_TESTING=ON")
endif()
