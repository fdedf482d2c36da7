# Cross build for the FPU-less ARM handheld: ARMv5TE in ARM state, soft-float
# ABI, static executables run under qemu-arm (no target sysroot needed).
#
# Compiler and binutils: Debian's g++-arm-linux-gnueabi. GoogleTest and SQLite
# for the target are the Debian armel packages unpacked into
# SONQUET_ARM_DEPS_ROOT (scripts/arm-deps.sh), which leaves the host's package
# set alone.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# ARM state: in Thumb-1 the 64-bit multiply of the kernels becomes a call.
set(CMAKE_C_FLAGS_INIT "-march=armv5te -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -marm -mfloat-abi=soft")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# 64-bit atomics (std::atomic<double>) have no instruction on ARMv5: they go
# through libatomic, which must come after the objects.
set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic" CACHE STRING "")

find_program(SONQUET_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SONQUET_QEMU_ARM})

if(NOT SONQUET_ARM_DEPS_ROOT)
  get_filename_component(SONQUET_ARM_DEPS_ROOT
                         "${CMAKE_CURRENT_LIST_DIR}/../../build/arm-deps" ABSOLUTE)
endif()
set(SONQUET_ARM_DEPS_ROOT "${SONQUET_ARM_DEPS_ROOT}" CACHE PATH
    "Unpacked armel -dev packages (GoogleTest, SQLite)")

set(CMAKE_FIND_ROOT_PATH "${SONQUET_ARM_DEPS_ROOT}" /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static executables: only archives will do.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(ENV{PKG_CONFIG_LIBDIR} "${SONQUET_ARM_DEPS_ROOT}/usr/lib/arm-linux-gnueabi/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${SONQUET_ARM_DEPS_ROOT}")
set(ENV{PKG_CONFIG_PATH} "")
