# song.ini on arbitrary bytes: the text decoding and the [song] section's fields.
tarvelo_add_fuzz(song_ini_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/song_ini_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/common/file_io.cpp
  ${PROJECT_SOURCE_DIR}/common/text.cpp
  ${PROJECT_SOURCE_DIR}/common/text_decode.cpp
  ${PROJECT_SOURCE_DIR}/common/shift_jis.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/song_ini.cpp
)
