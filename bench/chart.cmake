# Loading a large song with the chart loader (time per load, peak memory per channel message),
# and long rhythm-game drum parts (notes.chart and notes.mid).
tarvelo_add_bench(bench_chart SOURCE chart_load.cpp LIBS trainer_chart)
# The peak memory of a very large song folder, loaded as the trainer does (run by
# scripts/measure-song-memory.sh; a program of its own, not a Google Benchmark).
add_executable(song_memory ${CMAKE_CURRENT_SOURCE_DIR}/song_memory.cpp)
target_include_directories(song_memory PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(song_memory PRIVATE trainer_core tarvelo::options)
