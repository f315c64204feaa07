# The SMF reader and the chart loader on arbitrary bytes.
tarvelo_add_fuzz(smf_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/smf_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/common/file_io.cpp
  ${PROJECT_SOURCE_DIR}/common/midi/message.cpp
  ${PROJECT_SOURCE_DIR}/common/midi/smf_reader.cpp
  ${PROJECT_SOURCE_DIR}/common/midi/smf_writer.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/vocabulary.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/chart_loader.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/song_messages.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/drum_tracks.cpp
)
