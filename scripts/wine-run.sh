#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's test prefix, quietly:
# the emulator CTest uses for the win64 and win32 presets. Where 32-bit x86
# programs cannot run, it goes through Wine's 64-bit loader, not the `wine`
# wrapper, which would exec the 32-bit one (scripts/lib.sh).
#
#   scripts/wine-run.sh PROGRAM.exe [ARG...]
#
# The prefix is SONQUET_WINEPREFIX, or build/wine-prefix; scripts/wine-prefix.sh
# makes it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "${root}/scripts/lib.sh"
if [[ ! -d "${sonquet_test_wineprefix}" ]]; then
  echo "wine-run.sh: no Wine prefix at ${sonquet_test_wineprefix}; run scripts/wine-prefix.sh" >&2
  exit 1
fi
sonquet_wine_environment "${sonquet_test_wineprefix}"
exec "${sonquet_wine[@]}" "$@"
