# The text form of rhythm-game charts (notes.chart) on arbitrary bytes, read at every difficulty
# and layout into a chart.
tarvelo_add_fuzz(notes_chart_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/notes_chart_fuzz.cpp
  ${TARVELO_FUZZ_CHART_LOADER}
  ${PROJECT_SOURCE_DIR}/common/text.cpp
  ${PROJECT_SOURCE_DIR}/common/text_decode.cpp
  ${PROJECT_SOURCE_DIR}/common/shift_jis.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/drum_part.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/notes_chart.cpp
)
