# Loading a large song with the chart loader (time per load, peak memory per channel message),
# and long rhythm-game drum parts (notes.chart and notes.mid).
tarvelo_add_bench(bench_chart SOURCE chart_load.cpp LIBS trainer_chart)
