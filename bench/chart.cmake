# Loading a large song with the chart loader (time per load, peak memory per channel message).
add_executable(bench_chart ${CMAKE_CURRENT_SOURCE_DIR}/chart_load.cpp)
target_include_directories(bench_chart PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_chart PRIVATE trainer_chart benchmark::benchmark_main tarvelo::options)
