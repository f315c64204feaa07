# Loading a large song with the chart loader (time per load, peak memory per channel message).
tarvelo_add_bench(bench_chart SOURCE chart_load.cpp LIBS trainer_chart)
