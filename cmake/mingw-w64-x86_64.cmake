# Cross build for 64-bit Windows (x64) with Debian's mingw-w64 (scripts/build-windows.sh).
set(RELVO7_MINGW_CPU x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
