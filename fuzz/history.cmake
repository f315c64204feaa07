# History file: the reader's checks, the trainer's migration and moving aside.
# The history sources are compiled into the target itself so that they carry the coverage
# instrumentation; SQLite comes uninstrumented.
add_executable(history_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/history_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/trainer/practice/history_db.cpp
  ${PROJECT_SOURCE_DIR}/trainer/practice/history_file.cpp
  ${PROJECT_SOURCE_DIR}/trainer/practice/history_gap.cpp
  ${PROJECT_SOURCE_DIR}/trainer/practice/history_rows.cpp
  ${PROJECT_SOURCE_DIR}/trainer/practice/history_schema.cpp
)
target_include_directories(history_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(history_fuzz PRIVATE trainer_history SQLiteCpp tarvelo::options)
target_compile_options(history_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
target_link_options(history_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
