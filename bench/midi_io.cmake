# The output section of the frame tick on a very large song.
tarvelo_add_bench(bench_midi_io SOURCE midi_io_routing.cpp LIBS trainer_core)

if(TARVELO_MIDI_PORTS)
  # Lateness of the song at the synthesizer through a JACK server, beside a plain sender
  # (run by scripts/measure-output-latency.sh; a program of its own, not a Google Benchmark).
  add_executable(output_latency ${CMAKE_CURRENT_SOURCE_DIR}/output_latency.cpp)
  target_include_directories(output_latency PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(output_latency PRIVATE trainer_rtmidi Threads::Threads tarvelo::options)
  if(TARVELO_AUDIO)
    target_link_libraries(output_latency PRIVATE trainer_audio)
    target_compile_definitions(output_latency PRIVATE TARVELO_HAVE_AUDIO)
  endif()
  if(JACK_FOUND)
    # What arrives of bursts larger than a JACK cycle's MIDI buffer, through RtMidi's JACK output
    # and the program's own JACK ports (run by the same script).
    add_executable(output_burst ${CMAKE_CURRENT_SOURCE_DIR}/output_burst.cpp)
    target_include_directories(output_burst PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(output_burst PRIVATE trainer_rtmidi PkgConfig::JACK Threads::Threads
      tarvelo::options)
  endif()
endif()

# The kit map's work per message on the MIDI In thread.
tarvelo_add_bench(bench_kit SOURCE kit_processor.cpp LIBS trainer_core)
