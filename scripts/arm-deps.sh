#!/usr/bin/env bash
# Unpacks the armel builds of the test and store libraries (GoogleTest, SQLite)
# into build/arm-deps for the `arm` preset. Installing them as multiarch
# packages would have to match every Multi-Arch: same library to the host's
# version, which the security archive (no armel) cannot do; unpacking touches
# nothing of the host. Needs the armel architecture in apt's list.
set -euo pipefail
cd "$(dirname "$0")/.."

root=build/arm-deps
packages=(libgtest-dev:armel libgmock-dev:armel libsqlite3-dev:armel)
stamp="${root}/.packages"

if [[ -f "${stamp}" && "$(cat "${stamp}")" == "${packages[*]}" ]]; then exit 0; fi

if ! dpkg --print-foreign-architectures | grep -qx armel; then
  dpkg --add-architecture armel
  apt-get update
fi

download=$(mktemp -d)
trap 'rm -rf "${download}"' EXIT
chmod 777 "${download}"  # apt fetches as _apt
(cd "${download}" && apt-get download "${packages[@]}")
rm -rf "${root}"
mkdir -p "${root}"
for deb in "${download}"/*.deb; do dpkg-deb -x "${deb}" "${root}"; done
echo "${packages[*]}" >"${stamp}"
