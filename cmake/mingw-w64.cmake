# Cross build for Windows with Debian's mingw-w64 (scripts/build-windows.sh),
# included by mingw-w64-x86_64.cmake and mingw-w64-i686.cmake, which set
# RELVO7_MINGW_CPU to the processor.
# The -posix compilers: the -win32 variant of GCC 12 has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${RELVO7_MINGW_CPU})
set(CMAKE_C_COMPILER ${RELVO7_MINGW_CPU}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${RELVO7_MINGW_CPU}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${RELVO7_MINGW_CPU}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RELVO7_MINGW_CPU}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
