# Writing a five-minute drum part as notation: the measures, and their MusicXML.
if(TARVELO_NOTATION)
  tarvelo_add_bench(bench_notation SOURCE notation_score.cpp LIBS trainer_notation)
endif()
