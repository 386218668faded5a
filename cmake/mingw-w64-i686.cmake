# Cross build for 32-bit Windows (x86) with Debian's mingw-w64 (scripts/build-windows.sh).
set(RELVO7_MINGW_CPU i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
