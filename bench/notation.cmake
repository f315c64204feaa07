# Writing a five-minute drum part as notation: the measures, and their MusicXML; the notation
# view's layout of it and one frame of the view.
if(TARVELO_NOTATION)
  tarvelo_add_bench(bench_notation SOURCE notation_score.cpp LIBS trainer_notation)
  if(TARGET trainer_gui)
    tarvelo_add_bench(bench_notation_view SOURCE notation_view.cpp LIBS trainer_gui)
  endif()
  # Reading a five-minute MusicXML score, plain and compressed.
  tarvelo_add_bench(bench_musicxml_read SOURCE musicxml_read.cpp LIBS trainer_chart ZLIB::ZLIB)
  target_sources(bench_musicxml_read PRIVATE ${PROJECT_SOURCE_DIR}/tests/notation/score_fixtures.cpp)
endif()
