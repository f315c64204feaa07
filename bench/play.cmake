# Judging one stroke on large charts.
tarvelo_add_bench(bench_play SOURCE play_judge.cpp LIBS trainer_core)
