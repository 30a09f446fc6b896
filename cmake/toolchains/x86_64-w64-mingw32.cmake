# Cross-compiles for Windows x86-64 on Debian with MinGW-w64, posix thread model
# (apt-get install g++-mingw-w64-x86-64-posix; wine64 to run what is built):
#   cmake -S . -B build/windows --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# or the "windows" preset. Executables run through Wine (CMAKE_CROSSCOMPILING_EMULATOR), so ctest
# runs the test programs as on Linux; cmake/ZelWindowsJni.cmake wraps that emulator with the
# Wine environment of this build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZELISR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELISR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELISR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELISR_MINGW_TRIPLE}-windres)
find_program(ZELISR_MINGW_DLLTOOL ${ZELISR_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(ZELISR_MINGW_OBJDUMP ${ZELISR_MINGW_TRIPLE}-objdump REQUIRED)

# Libraries and packages come from the MinGW-w64 sysroot only; programs (javac, jar, the host's
# tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELISR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# What is built here loads the MinGW runtime DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1),
# which ship beside the libraries; the Wine runner finds them where the compiler does.

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZELISR_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(ZELISR_WINE64 NAMES wine64)
  if(ZELISR_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELISR_WINE64})
  endif()
endif()
