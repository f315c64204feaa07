# The output section of the frame tick on a very large song.
tarvelo_add_bench(bench_midi_out SOURCE midi_out_routing.cpp LIBS trainer_core)
