# What a cross build needs that the target's own library tree does not hold.

# nlohmann_json is headers only, so the build machine's copy serves every target. Only its own
# folder is copied into the build: the build machine's /usr/include on the include path would
# hand its C library's headers to the cross compiler.
find_path(TARVELO_HOST_NLOHMANN_JSON nlohmann/json.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(tarvelo_staged_headers ${CMAKE_BINARY_DIR}/host-headers)
file(COPY ${TARVELO_HOST_NLOHMANN_JSON}/nlohmann DESTINATION ${tarvelo_staged_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${tarvelo_staged_headers})

# GoogleTest built from the sources Debian ships (googletest, pulled in by libgtest-dev).
if(BUILD_TESTING)
  set(TARVELO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
  if(NOT EXISTS ${TARVELO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${TARVELO_GOOGLETEST_SOURCE} (package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # The Win32 threads of GoogleTest itself, not winpthreads.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${TARVELO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its CMake files name the targets GTest::gtest, GTest::gmock, ... as FindGTest does. Like the
  # test programs (tests/CMakeLists.txt), it needs no more than -O1.
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -O1)
  endforeach()
endif()
