#!/usr/bin/env bash
# Makes a fresh Wine prefix for the Windows test suites: installs Wine (64-
# and, where 32-bit x86 programs run, 32-bit) when missing, creates the
# prefix, and selects Wine's null graphics driver, so dialogs run without an
# X server. Where 32-bit programs cannot run, the prefix is a win64 one made
# by the 64-bit loader (scripts/ia32.sh).
#
#   scripts/wine-prefix.sh [PREFIX]     default: SONQUET_WINEPREFIX or build/wine-prefix
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${1:-${SONQUET_WINEPREFIX:-${root}/build/wine-prefix}}"
# shellcheck source=scripts/ia32.sh
source "${root}/scripts/ia32.sh"

sonquet_ia32_report
sonquet_install_wine
sonquet_wine_command

export WINEPREFIX="${prefix}"
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "${prefix}"
mkdir -p "$(dirname "${prefix}")"
"${sonquet_wine[@]}" wineboot --init >/dev/null 2>&1
"${sonquet_wine[@]}" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver --wait
echo "Wine prefix ready: ${prefix}"
