# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix flavour gives std::thread and std::mutex through winpthreads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVELO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVELO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVELO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVELO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVELO_MINGW_TRIPLET})
set(tarvelo_pkg_config_dirs /usr/${TARVELO_MINGW_TRIPLET}/lib/pkgconfig)

# TARVELO_WINDOWS_LIBS, the cache scripts/build-windows-libs.sh fills (Qt, RtMidi, SQLiteCpp
# built from Debian's sources, one folder each), joins the search; Qt's tools are the build
# machine's. The try-compiles read this file again, so they are handed the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVELO_WINDOWS_LIBS)
if(TARVELO_WINDOWS_LIBS)
  file(GLOB tarvelo_markers ${TARVELO_WINDOWS_LIBS}/*/.tarvelo-complete)
  if(NOT tarvelo_markers)
    message(FATAL_ERROR "No libraries in ${TARVELO_WINDOWS_LIBS}: run scripts/build-windows-libs.sh")
  endif()
  foreach(marker IN LISTS tarvelo_markers)
    get_filename_component(prefix ${marker} DIRECTORY)
    list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
    list(APPEND tarvelo_pkg_config_dirs ${prefix}/lib/pkgconfig)
  endforeach()
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
# pkg-config sees the Windows libraries only, never the build machine's .pc files.
list(JOIN tarvelo_pkg_config_dirs ":" tarvelo_pkg_config_libdir)
set(ENV{PKG_CONFIG_LIBDIR} "${tarvelo_pkg_config_libdir}")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe carries its runtime (libgcc, libstdc++, winpthreads): it runs from any folder,
# under Wine too, with no DLL beside it. Programs over the cached libraries share the runtime
# DLLs that Qt's own DLLs need: they run from a folder that holds them all.
if(NOT TARVELO_WINDOWS_LIBS)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# zlib (Debian's libz-mingw-w64-dev) is linked into the programs: no zlib1.dll to carry.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs and discovery run through Wine where it is installed.
find_program(TARVELO_WINE NAMES wine wine64 wine-stable)
if(TARVELO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVELO_WINE})
endif()
