# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads).
# Everything links statically, so each .exe runs without DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FLOWARC_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FLOWARC_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FLOWARC_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FLOWARC_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FLOWARC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and build steps that run a program of ours go through wine.
find_program(FLOWARC_WINE wine)
if(FLOWARC_WINE)
  # Quiet, and without offering to download Mono or Gecko.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${FLOWARC_WINE})
endif()
