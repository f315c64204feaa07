# The MusicXML reader (plain and compressed scores) on arbitrary bytes, read into a song.
if(TARVELO_NOTATION)
  tarvelo_add_fuzz(musicxml_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/musicxml_fuzz.cpp
    ${TARVELO_FUZZ_CHART_LOADER}
    ${PROJECT_SOURCE_DIR}/common/text.cpp
    ${PROJECT_SOURCE_DIR}/common/midi/smf_writer.cpp
    ${PROJECT_SOURCE_DIR}/trainer/notation/drum_key.cpp
    ${PROJECT_SOURCE_DIR}/trainer/notation/zip_archive.cpp
    ${PROJECT_SOURCE_DIR}/trainer/notation/musicxml_parse.cpp
    ${PROJECT_SOURCE_DIR}/trainer/notation/musicxml_marks.cpp
    ${PROJECT_SOURCE_DIR}/trainer/notation/musicxml_drums.cpp
    ${PROJECT_SOURCE_DIR}/trainer/notation/musicxml_song.cpp
  )
  target_link_libraries(musicxml_fuzz PRIVATE pugixml::pugixml ZLIB::ZLIB)
endif()
