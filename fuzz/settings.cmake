# Settings text: parse, lane colour overlay, typed reads and the written form.
# config.cpp is compiled into the target itself so that the code under test carries the
# coverage instrumentation; the rest comes uninstrumented from trainer_core.
add_executable(settings_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/settings_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/trainer/settings/config.cpp
)
target_include_directories(settings_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(settings_fuzz PRIVATE trainer_core tarvelo::options)
target_compile_options(settings_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(settings_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
