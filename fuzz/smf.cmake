# The SMF reader and the chart loader on arbitrary bytes. The code under test is compiled into
# the target, so that it carries the fuzzer's coverage instrumentation and the sanitizers.
add_executable(smf_fuzz
  ${CMAKE_CURRENT_SOURCE_DIR}/smf_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/common/file_io.cpp
  ${PROJECT_SOURCE_DIR}/common/midi/message.cpp
  ${PROJECT_SOURCE_DIR}/common/midi/smf_reader.cpp
  ${PROJECT_SOURCE_DIR}/common/midi/smf_writer.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/vocabulary.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/chart_loader.cpp
  ${PROJECT_SOURCE_DIR}/trainer/chart/drum_tracks.cpp
)
target_include_directories(smf_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(smf_fuzz PRIVATE -fsanitize=fuzzer,address,undefined
                                        -fno-sanitize-recover=undefined -g -O1 -fno-omit-frame-pointer)
target_link_options(smf_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
