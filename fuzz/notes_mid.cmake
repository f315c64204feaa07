# The rhythm-game MIDI charts (notes.mid) on arbitrary bytes, read at every difficulty and
# layout into a chart.
tarvelo_add_fuzz(notes_mid_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/notes_mid_fuzz.cpp
  ${TARVELO_FUZZ_CHART_LOADER}
  ${PROJECT_SOURCE_DIR}/common/text.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/drum_part.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/notes_mid.cpp
)
