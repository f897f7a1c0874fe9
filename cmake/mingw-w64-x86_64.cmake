# Cross-build for 64-bit Windows with mingw-w64 (posix threads, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine through CTest, their output through a file (see the script).
find_program(ZELVIK_WINE NAMES wine wine64 REQUIRED)
find_program(ZELVIK_BASH NAMES bash REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${ZELVIK_BASH} ${CMAKE_CURRENT_LIST_DIR}/../tests/win32/wine_teste.sh ${ZELVIK_WINE})
