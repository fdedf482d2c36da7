#!/usr/bin/env bash
# Makes a fresh Wine prefix for the Windows test suites: installs Wine (64-
# and, where 32-bit x86 programs run, 32-bit) when missing, creates the
# prefix, and selects Wine's null graphics driver, so dialogs run without an
# X server. Where 32-bit programs cannot run, the prefix is a win64 one made
# by the 64-bit loader (scripts/lib.sh).
#
#   scripts/wine-prefix.sh [PREFIX]     default: SONQUET_WINEPREFIX or build/wine-prefix
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "${root}/scripts/lib.sh"
prefix="${1:-${sonquet_test_wineprefix}}"

sonquet_ia32_report
# shellcheck disable=SC2119  # Wine alone, no other package
sonquet_install_wine
sonquet_make_wine_prefix "${prefix}" null
wineserver --wait
echo "Wine prefix ready: ${prefix}"
