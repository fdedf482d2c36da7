#!/usr/bin/env bash
# Installs what building needs (Debian packages: the compiler, CMake, and the
# libraries and headers of the library, the host with `plot`, and the LADSPA
# and LV2 plug-ins; nothing the tests use), makes a build (RelWithDebInfo) without the
# tests in build/demo and runs the demo: a generated bass-heavy clip through
# every module at the user's stored settings (or the defaults), with a
# summary per module. The settings store is the user's own and is left as it
# is. The build is a user's, not a preset's: warnings stay warnings.
#
#   scripts/demo.sh                   outputs in build/demo/clips
#   scripts/demo.sh --out-dir DIR     outputs in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh --build-only

cmake -S . -B build/demo -DSONQUET_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)"

args=("$@")
if ((${#args[@]} == 0)); then args=(--out-dir build/demo/clips); fi
exec build/demo/bin/sonquet-host demo "${args[@]}"
