#!/usr/bin/env bash
# Unpacks the armel builds of the test and store libraries (GoogleTest, SQLite)
# into build/arm-deps for the `arm` preset. Installing them as multiarch
# packages would have to match every Multi-Arch: same library to the host's
# version, which the security archive (no armel) cannot do; unpacking touches
# nothing of the host. Only adding the armel architecture to apt's list needs
# root (as_root, scripts/lib.sh); the rest runs as the user.
# The unpacked tree is kept while apt offers the same versions.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

root=build/arm-deps
packages=(libgtest-dev:armel libgmock-dev:armel libsqlite3-dev:armel)
stamp="${root}/.packages"

sonquet_add_architecture armel

# "name:armel=version" for each package, the version apt would fetch now,
# sorted; a package apt's list lacks is left out. One apt-cache call, as each
# reads all the lists.
candidates() {
  apt-cache policy "${packages[@]}" | awk '
    /^[^ ]/ { package = $1; sub(/:$/, "", package) }
    $1 == "Candidate:" && $2 != "(none)" { print package "=" $2 }' | sort
}
all_offered() { [[ $(grep -c . <<<"${wanted}" || true) -eq ${#packages[@]} ]]; }
wanted=$(candidates)
if ! all_offered; then
  as_root apt-get update
  wanted=$(candidates)
  if ! all_offered; then
    echo "arm-deps.sh: apt offers no armel build of one of: ${packages[*]}" >&2
    exit 1
  fi
fi

if [[ -f ${stamp} && "$(cat "${stamp}")" == "${wanted}" ]]; then exit 0; fi

download=$(mktemp -d)
trap 'rm -rf "${download}"' EXIT
# Run as root, apt fetches as its own user: that user gets the private
# folder, rather than everyone getting write access to it.
if [[ $(id -u) -eq 0 ]] && id -u _apt >/dev/null 2>&1; then chown _apt "${download}"; fi
mapfile -t downloads <<<"${wanted}"
(cd "${download}" && apt-get download "${downloads[@]}")

rm -rf "${root}"
mkdir -p "${root}"
for deb in "${download}"/*.deb; do dpkg-deb -x "${deb}" "${root}"; done
# The stamp records what was unpacked, read from the packages themselves.
for deb in "${download}"/*.deb; do
  # shellcheck disable=SC2016  # dpkg-deb's fields, not the shell's
  dpkg-deb --show --showformat='${Package}:${Architecture}=${Version}\n' "${deb}"
done | sort >"${stamp}"
if [[ "$(cat "${stamp}")" != "${wanted}" ]]; then
  echo "arm-deps.sh: unpacked $(tr '\n' ' ' <"${stamp}")but apt offers $(tr '\n' ' ' <<<"${wanted}")" >&2
  rm -f "${stamp}"
  exit 1
fi
