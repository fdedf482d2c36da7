#!/usr/bin/env bash
# Makes a fresh Wine prefix for the Windows test suites: installs Wine (64-
# and 32-bit) when missing, creates the prefix, and selects Wine's null
# graphics driver, so dialogs run without an X server.
#
#   scripts/wine-prefix.sh [PREFIX]     default: SONQUET_WINEPREFIX or build/wine-prefix
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="${1:-${SONQUET_WINEPREFIX:-${root}/build/wine-prefix}}"

# wine32 must be there before the prefix is made, or its 32-bit side stays
# unusable.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo dpkg --add-architecture i386
  $sudo apt-get update
fi
"${root}/scripts/install-packages.sh" wine wine64 wine32:i386

export WINEPREFIX="${prefix}"
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "${prefix}"
mkdir -p "$(dirname "${prefix}")"
wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver --wait
echo "Wine prefix ready: ${prefix}"
