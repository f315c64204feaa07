# Building and writing grooves: a practice-length groove and the largest bar count the writer takes.
add_executable(bench_groovegen ${CMAKE_CURRENT_SOURCE_DIR}/groove_write.cpp)
target_include_directories(bench_groovegen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_groovegen PRIVATE groovegen_core benchmark::benchmark_main
                                              tarvelo::options)
