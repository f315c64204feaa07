if(TARVELO_AUDIO)
  # What stretching a song's audio costs the reader thread, at practice tempos.
  tarvelo_add_bench(bench_audio SOURCE audio_stretch.cpp LIBS trainer_audio PkgConfig::SNDFILE)
  # Memory of streaming a huge file (run under /usr/bin/time -v by
  # scripts/measure-song-audio-memory.sh; a program of its own, not a Google Benchmark).
  add_executable(song_stream_memory ${CMAKE_CURRENT_SOURCE_DIR}/song_stream_memory.cpp)
  target_include_directories(song_stream_memory PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(song_stream_memory PRIVATE trainer_audio PkgConfig::SNDFILE tarvelo::options)
endif()
