if(TARVELO_AUDIO)
  # What stretching a song's audio costs the reader thread, at practice tempos.
  tarvelo_add_bench(bench_song_audio SOURCE audio_stretch.cpp LIBS trainer_audio PkgConfig::SNDFILE)
  # Memory of streaming a huge file (run under /usr/bin/time -v by
  # scripts/measure-song-audio-memory.sh; a program of its own, not a Google Benchmark).
  add_executable(song_stream_memory ${CMAKE_CURRENT_SOURCE_DIR}/song_stream_memory.cpp)
  target_include_directories(song_stream_memory PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(song_stream_memory PRIVATE trainer_audio PkgConfig::SNDFILE tarvelo::options)
  # Resident memory over SoundFont changes (printed; run by scripts/measure-soundfont-changes.sh).
  add_executable(soundfont_changes ${CMAKE_CURRENT_SOURCE_DIR}/soundfont_changes.cpp)
  target_include_directories(soundfont_changes PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(soundfont_changes PRIVATE trainer_audio tarvelo::options)
  # The built-in synthesizer's cost: a dense song rendered to memory.
  tarvelo_add_bench(bench_synth SOURCE synth_render.cpp LIBS trainer_audio)
endif()

if(TARVELO_AUDIO AND TARVELO_MIDI_PORTS)
  # When the synthesizer's notes are heard through a JACK server, from its recorded output
  # (run by scripts/measure-synth-timing.sh; a program of its own, not a Google Benchmark).
  add_executable(synth_timing ${CMAKE_CURRENT_SOURCE_DIR}/synth_timing.cpp)
  target_include_directories(synth_timing PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(synth_timing PRIVATE trainer_audio trainer_rtmidi PkgConfig::JACK
    tarvelo::options)
endif()

if(TARVELO_AUDIO AND TARVELO_MIDI_PORTS)
  # Where a stretched recording's clicks are heard against the chart through a JACK server (run
  # by scripts/measure-stretch-timing.sh; a program of its own, not a Google Benchmark).
  add_executable(stretch_timing ${CMAKE_CURRENT_SOURCE_DIR}/stretch_timing.cpp)
  target_include_directories(stretch_timing PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(stretch_timing PRIVATE trainer_audio PkgConfig::JACK PkgConfig::SNDFILE
    tarvelo::options)
endif()
