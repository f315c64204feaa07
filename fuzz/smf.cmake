# The SMF reader and the chart loader on arbitrary bytes.
tarvelo_add_fuzz(smf_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/smf_fuzz.cpp
  ${TARVELO_FUZZ_CHART_LOADER}
  ${PROJECT_SOURCE_DIR}/common/midi/smf_writer.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/drum_tracks.cpp
)
