#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures, builds and
# runs the whole test suite in every checking configuration, each through its
# CMake workflow preset (`cmake --workflow --preset NAME`: configure, build,
# test): the default build, AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer, the ARMv5 soft-float cross build with its tests under
# qemu-arm (plus a check that its per-sample loops call nothing), and the 64-
# and 32-bit Windows DLLs with their tests under Wine, in a Wine prefix made
# fresh for the run (where this kernel cannot run 32-bit x86 programs,
# scripts/lib.sh, the win32 preset is built and its DLL checked as a file,
# workflow win32-no-execution, and its suite is skipped, which the run says);
# the default build, the one preset with the benchmarks, also checks the Bass
# Boost kernel's instruction count under callgrind. Every native suite installs
# its build into a temporary prefix and runs the host from there
# (install_layout). The fuzz workflow builds the libFuzzer targets with clang;
# each then runs for 20 s (scripts/fuzz.sh). `package` is not a preset: it
# builds the Debian package, checks it with lintian, installs it, runs the
# installed host and removes it again (scripts/package.sh). Builds and test
# runs use every processor (CMAKE_BUILD_PARALLEL_LEVEL, CTEST_PARALLEL_LEVEL,
# unless set already).
#
#   scripts/check.sh            all presets
#   scripts/check.sh default    only the named presets
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

presets=("$@")
if ((${#presets[@]} == 0)); then presets=(default package asan-ubsan tsan arm win64 win32 fuzz); fi
if [[ " ${presets[*]} " == *" win64 "* || " ${presets[*]} " == *" win32 "* ]]; then
  sonquet_ia32_report
fi

extra=()
if [[ " ${presets[*]} " == *" arm "* ]]; then
  extra+=(g++-arm-linux-gnueabi binutils-arm-linux-gnueabi qemu-user)
fi
if [[ " ${presets[*]} " == *" win64 "* || " ${presets[*]} " == *" win32 "* ]]; then
  extra+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools)
fi
if [[ " ${presets[*]} " == *" fuzz "* ]]; then
  # clang's libFuzzer and sanitizer runtimes are only recommended by clang.
  extra+=(clang libclang-rt-14-dev)
fi
if [[ " ${presets[*]} " == *" package "* ]]; then
  extra+=(dpkg-dev file lintian)
fi
scripts/install-packages.sh "${extra[@]}"
wine_prefix_made=false

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# A configure that stopped part way (a cross compiler missing) leaves a cache
# without its generated Makefile or build type, and configuring over it later
# builds without optimisation: such a folder starts afresh.
start_afresh_if_unconfigured() {
  local dir=$1
  [[ -f "${dir}/CMakeCache.txt" ]] || return 0
  if [[ ! -f "${dir}/Makefile" ]] ||
     ! grep -q '^CMAKE_BUILD_TYPE:[A-Z]*=.' "${dir}/CMakeCache.txt"; then
    echo "${dir}: left by a configure that did not finish; removed to start afresh"
    rm -rf -- "${dir}"
  fi
}

for preset in "${presets[@]}"; do
  echo "== ${preset}"
  if [[ "${preset}" == package ]]; then
    scripts/package.sh
    continue
  fi
  if [[ "${preset}" == arm ]]; then scripts/arm-deps.sh; fi
  workflow=${preset}
  if [[ "${preset}" == win32 && "${SONQUET_IA32}" == no ]]; then workflow=win32-no-execution; fi
  # A win32 preset that runs nothing under Wine needs no prefix.
  if [[ "${preset}" == win* && "${wine_prefix_made}" == false &&
        "${workflow}" != win32-no-execution ]]; then
    scripts/wine-prefix.sh
    wine_prefix_made=true
  fi
  start_afresh_if_unconfigured "build/${preset}"
  cmake --workflow --preset "${workflow}"
  case "${workflow}" in
    default) scripts/check-callgrind.sh build/default ;;
    arm) scripts/check-arm-kernels.sh build/arm ;;
    fuzz) scripts/fuzz.sh build/fuzz -max_total_time=20 ;;
    win32-no-execution)
      echo "win32: the 32-bit suite was skipped: 32-bit x86 programs cannot run here" \
        "(${SONQUET_IA32_WHY}); only the DLL's file was checked"
      ;;
  esac
done
