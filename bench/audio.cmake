if(TARVELO_AUDIO)
  # The built-in synthesizer's cost: a dense song rendered to memory.
  tarvelo_add_bench(bench_audio SOURCE synth_render.cpp LIBS trainer_audio)
endif()

if(TARVELO_AUDIO AND TARVELO_MIDI_PORTS)
  # When the synthesizer's notes are heard through a JACK server, from its recorded output
  # (run by scripts/measure-synth-timing.sh; a program of its own, not a Google Benchmark).
  add_executable(synth_timing ${CMAKE_CURRENT_SOURCE_DIR}/synth_timing.cpp)
  target_include_directories(synth_timing PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(synth_timing PRIVATE trainer_audio trainer_rtmidi PkgConfig::JACK
    tarvelo::options)
endif()
