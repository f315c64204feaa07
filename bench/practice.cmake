# The History window over 10,000 results: open, show and paint; reading and opening the history.
if(TARGET trainer_gui)
  tarvelo_add_bench(bench_history SOURCE history_window.cpp LIBS trainer_gui)
else()
  message(STATUS "bench_history needs the Qt layer")
endif()

# What the dynamics verdict adds to judging a stroke from the kit.
tarvelo_add_bench(bench_judge_dynamics SOURCE judge_dynamics.cpp LIBS trainer_core)
