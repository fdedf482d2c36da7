#!/usr/bin/env bash
# Installs, with apt-get, whichever Debian packages the default build needs
# (plus any named on the command line) are not installed yet.
#
#   scripts/install-packages.sh [EXTRA_PACKAGE...]
set -euo pipefail

packages=(cmake g++ make pkg-config binutils
          libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev libcli11-dev libncurses-dev libfftw3-dev libcairo2-dev
          tmux groff-base strace valgrind
          ladspa-sdk ffmpeg sox gstreamer1.0-tools gstreamer1.0-plugins-base
          gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
          lv2-dev lilv-utils sordi pipewire-bin "$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
