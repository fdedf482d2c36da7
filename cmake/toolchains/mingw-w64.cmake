# Shared part of the Windows cross builds with Debian's MinGW-w64 (posix
# thread variant). The including file sets SONQUET_MINGW_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR first.
#
# Everything links statically against the C, C++ and thread runtimes, so the
# DLL and the test programs import only system DLLs. Nothing is looked up on
# the build machine: the library needs no third-party package on Windows,
# and GoogleTest is built from Debian's source package (libgtest-dev).
# Tests run under Wine through scripts/wine-run.sh.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${SONQUET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONQUET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SONQUET_MINGW_TRIPLE}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${SONQUET_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${SONQUET_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

get_filename_component(SONQUET_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh"
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SONQUET_WINE_RUN})
