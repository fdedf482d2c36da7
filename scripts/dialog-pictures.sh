#!/usr/bin/env bash
# Photographs the two configuration dialogs of the Windows DLL as Wine draws
# them, for README.md: docs/boost-dialog-wine.png and
# docs/filter-dialog-wine.png. A manual command, not part of CI.
#
#   scripts/dialog-pictures.sh [BUILD_DIR]     default: build/win64
#
# Configures BUILD_DIR with the win64 preset when it has no build yet, builds
# sonquet.dll and dialog_picture.exe there, and runs each dialog under Xvfb
# with Wine's X11 driver, in a prefix of its own (SONQUET_PICTURE_WINEPREFIX,
# default build/wine-prefix-pictures; the test suites' null-driver prefix is
# left alone). Where 32-bit x86 programs cannot run, Wine runs through its
# 64-bit loader (scripts/lib.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-${root}/build/win64}")"
prefix="${SONQUET_PICTURE_WINEPREFIX:-${root}/build/wine-prefix-pictures}"
# The Variable Filters list entry the picture shows: the longest text.
filter_type=6

# shellcheck source=scripts/lib.sh
source "${root}/scripts/lib.sh"
sonquet_ia32_report
sonquet_install_wine g++-mingw-w64-x86-64-posix fonts-wine xvfb imagemagick
sonquet_wine_environment "${prefix}"

if [[ ! -f "${build}/CMakeCache.txt" ]]; then
  cmake --preset win64 -S "${root}" -B "${build}"
fi
cmake --build "${build}" -j "$(nproc)" --target dialog_picture
program="${build}/bin/dialog_picture.exe"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [[ -n "${xvfb_pid}" ]]; then
    kill "${xvfb_pid}" 2>/dev/null || true
    wait "${xvfb_pid}" 2>/dev/null || true
  fi
  rm -rf "${work}"
}
trap cleanup EXIT

# Xvfb picks the first free display and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"${work}/display" 2>"${work}/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "${work}/display" ]] && break
  sleep 0.1
done
if [[ ! -s "${work}/display" ]]; then
  echo "dialog-pictures.sh: Xvfb did not start" >&2
  cat "${work}/xvfb.log" >&2
  exit 1
fi
display=$(head -n1 "${work}/display")
export DISPLAY=":${display}"

# X11 driver; Wine draws the caption and frame itself, there being no window
# manager to do it.
sonquet_make_wine_prefix "${prefix}" x11
"${sonquet_wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
"${sonquet_wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
# Debian's Wine leaves the prefix's Fonts folder empty, and without its own
# fonts Wine draws the "System" dialog font and the caption buttons' symbols
# with whatever fontconfig offers.
cp /usr/share/wine/fonts/* "${prefix}/drive_c/windows/Fonts/"
wineserver --wait

# Runs one dialog and crops the screen to its window once it reports itself
# shown; it closes a moment later.
photograph() {
  local kind="$1" type="$2" output="$3"
  local log="${work}/${kind}.log"
  "${sonquet_wine[@]}" "${program}" "${kind}" "${type}" 4000 >"${log}" 2>&1 &
  local pid=$!
  local left top right bottom
  for _ in $(seq 300); do
    # Wine's console ends lines with CR LF.
    if read -r _ left top right bottom < <(tr -d '\r' <"${log}" | grep -m1 '^shown '); then break; fi
    if ! kill -0 "${pid}" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [[ -z "${bottom:-}" ]]; then
    echo "dialog-pictures.sh: the ${kind} dialog never showed" >&2
    cat "${log}" >&2
    exit 1
  fi
  # Let the X server catch up with the last drawing.
  sleep 0.5
  # No time chunks, so an unchanged dialog gives the same file.
  import -display "${DISPLAY}" -window root \
    -crop "$((right - left))x$((bottom - top))+${left}+${top}" +repage \
    -strip -define png:exclude-chunks=date,time "${output}"
  if ! wait "${pid}"; then
    echo "dialog-pictures.sh: the ${kind} dialog did not close cleanly" >&2
    cat "${log}" >&2
    exit 1
  fi
  echo "Wrote ${output}"
}

# The prefix is new, so nothing is stored and both dialogs open on the
# default settings.
mkdir -p "${root}/docs"
photograph boost -1 "${root}/docs/boost-dialog-wine.png"
photograph filter "${filter_type}" "${root}/docs/filter-dialog-wine.png"
