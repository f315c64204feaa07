# Building and writing grooves: a practice-length groove and the largest bar count the writer takes.
tarvelo_add_bench(bench_groovegen SOURCE groove_write.cpp LIBS groovegen_core)
