if(TARVELO_AUDIO)
  # Any bytes as a song's audio file: opened, read and stretched. The reading code is compiled
  # into the target itself so that it carries the coverage instrumentation.
  tarvelo_add_fuzz(audio_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/audio_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/trainer/audio/stream/sound_file.cpp
    ${PROJECT_SOURCE_DIR}/trainer/audio/stream/stem_mix.cpp
    ${PROJECT_SOURCE_DIR}/trainer/audio/stream/stream_pipeline.cpp
  )
  target_link_libraries(audio_fuzz PRIVATE trainer_core PkgConfig::SNDFILE PkgConfig::RUBBERBAND
    PkgConfig::SAMPLERATE tarvelo::options)

  # Small sound files of each format to start from (made at run time, none shipped).
  add_executable(audio_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/audio_fuzz_seeds.cpp)
  target_link_libraries(audio_fuzz_seeds PRIVATE PkgConfig::SNDFILE)
endif()
