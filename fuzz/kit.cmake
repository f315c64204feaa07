# Kit file: the forgiving reader of named kits, lanes, notes and pedal, and the written form.
# The kit sources are compiled into the target itself so that they carry the coverage
# instrumentation; the rest comes uninstrumented from trainer_kit.
tarvelo_add_fuzz(kit_fuzz
  ${CMAKE_CURRENT_LIST_DIR}/kit_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/trainer/kit/kit_book.cpp
  ${PROJECT_SOURCE_DIR}/trainer/kit/kit_file.cpp
  ${PROJECT_SOURCE_DIR}/trainer/kit/kit_map.cpp
)
target_link_libraries(kit_fuzz PRIVATE trainer_kit tarvelo::options)
