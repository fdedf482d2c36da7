# 32-bit Windows DLL and tests (Wine), with Debian's MinGW-w64. Design math
# uses SSE2, never x87 (cmake/SonquetOptions.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SONQUET_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
