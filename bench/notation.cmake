# Writing a five-minute drum part as notation: the measures, and their MusicXML.
if(TARVELO_NOTATION)
  tarvelo_add_bench(bench_notation SOURCE notation_score.cpp LIBS trainer_notation)
  # Reading a five-minute MusicXML score, plain and compressed.
  tarvelo_add_bench(bench_musicxml_read SOURCE musicxml_read.cpp LIBS trainer_chart ZLIB::ZLIB)
  target_sources(bench_musicxml_read PRIVATE ${PROJECT_SOURCE_DIR}/tests/notation/score_fixtures.cpp)
endif()
