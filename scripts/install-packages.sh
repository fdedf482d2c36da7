#!/usr/bin/env bash
# Installs, with apt-get, whichever Debian packages the build and its tests
# need (plus any named on the command line) are not installed yet. With
# --build-only, only what building the library, the host (with `plot`) and
# the LADSPA and LV2 plug-ins needs, as scripts/demo.sh does: no test
# programs, test hosts or benchmark library.
#
#   scripts/install-packages.sh [--build-only] [EXTRA_PACKAGE...]
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

build=(cmake g++ make pkg-config
       libsqlite3-dev libsndfile1-dev libsoxr-dev libcli11-dev libncurses-dev
       libfftw3-dev libcairo2-dev ladspa-sdk lv2-dev)
tests=(binutils libgtest-dev libgmock-dev libbenchmark-dev
       tmux groff-base strace valgrind
       ffmpeg sox gstreamer1.0-tools gstreamer1.0-plugins-base
       gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
       lilv-utils sordi pipewire-bin)

packages=("${build[@]}")
if [[ "${1:-}" == --build-only ]]; then
  shift
else
  packages+=("${tests[@]}")
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
