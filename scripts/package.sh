#!/usr/bin/env bash
# Builds the Debian package and checks it: a release build with prefix /usr
# and Debian's build flags (dpkg-buildflags) in build/package, `cpack -G DEB`,
# lintian (any error fails), then installs the package on this machine,
# generates and processes a file with the installed /usr/bin/sonquet-host
# and a throwaway settings store, and removes the package again.
#
#   scripts/package.sh            the .deb is left in build/package
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

build=build/package
# Lintian checks the modes of what the package installs.
umask 022
scripts/install-packages.sh dpkg-dev file lintian

# dpkg-buildflags gives Debian's hardening flags (fortify, stack protector,
# relro, bindnow); the release build type still sets the optimisation level.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
link_flags=$(dpkg-buildflags --get LDFLAGS)
# As cache values, not CXXFLAGS/LDFLAGS, so a rerun on an existing build
# folder takes them too.
cmake -S . -B "${build}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="${cxx_flags}" -DCMAKE_EXE_LINKER_FLAGS="${link_flags}" \
  -DCMAKE_SHARED_LINKER_FLAGS="${link_flags}" -DCMAKE_MODULE_LINKER_FLAGS="${link_flags}" \
  -DSONQUET_BUILD_TESTS=OFF -DSONQUET_BUILD_BENCHMARKS=OFF
cmake --build "${build}" -j "$(nproc)"
rm -f "${build}"/*.deb
(cd "${build}" && cpack -G DEB)
deb=$(ls "${build}"/*.deb)
echo "== ${deb}"
dpkg-deb --info "${deb}"
dpkg-deb --contents "${deb}"

# Warnings and notes are printed; only an error fails.
lintian --fail-on error --display-info "${deb}"

# The check removes the package at the end, so it must not find one there.
if dpkg-query -W -f='${Status}' sonquet 2>/dev/null | grep -q "ok installed"; then
  echo "sonquet is installed already; remove it first (dpkg --purge sonquet)" >&2
  exit 1
fi
work=$(mktemp -d)
tried_install=false
cleanup() {
  # Also after a failed dpkg -i, which may leave the package unpacked.
  if ${tried_install}; then as_root dpkg --purge sonquet >/dev/null || true; fi
  rm -rf "${work}"
}
trap cleanup EXIT

# Another apt or dpkg run may hold the lock for a while.
tried_install=true
installed=false
for attempt in $(seq 30); do
  if as_root dpkg -i "${deb}" 2>"${work}/dpkg.log"; then installed=true; break; fi
  if ! grep -q lock "${work}/dpkg.log"; then cat "${work}/dpkg.log" >&2; exit 1; fi
  echo "dpkg is locked, retrying (${attempt})"
  sleep 10
done
${installed} || { cat "${work}/dpkg.log" >&2; exit 1; }

host=/usr/bin/sonquet-host
private_dir=$(dirname "$(readlink -f "${host}")")
# Debian's place for a package's private libraries.
expected_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/sonquet
[[ ${private_dir} == "${expected_dir}" ]] \
  || { echo "FAIL: the host is in ${private_dir}, not ${expected_dir}" >&2; exit 1; }
export SONQUET_REGISTRY="${work}/registry.sqlite3"
LD_DEBUG=libs LD_DEBUG_OUTPUT="${work}/loader" "${host}" --version
if ! not_loaded=$(sonquet_not_loaded_from "${private_dir}" "${work}"/loader.*); then
  echo "FAIL: ${not_loaded}" >&2
  exit 1
fi
"${host}" generate sweep "${work}/in.wav" --seconds 1
"${host}" process "${work}/in.wav" "${work}/out.wav" --module bass-boost --quiet
if cmp -s "${work}/in.wav" "${work}/out.wav"; then
  echo "FAIL: the installed host left the audio unchanged" >&2
  exit 1
fi
# The installed LADSPA plug-in, found in the folder Debian's LADSPA hosts
# search, gives the samples the installed host gives: applyplugin writes
# 16 bits, the plug-in's 24-bit output floored, as the host's 16-bit path
# floors it.
"${host}" process "${work}/in.wav" "${work}/expected.wav" --module bass-boost \
  --frequency 80 --gain 9 --quiet
LADSPA_PATH=/usr/lib/ladspa applyplugin "${work}/in.wav" "${work}/ladspa.wav" \
  sonquet-ladspa.so sonquet_bass_boost_stereo 80 9 >/dev/null
for wav in expected ladspa; do
  ffmpeg -nostdin -v error -i "${work}/${wav}.wav" -f s16le "${work}/${wav}.raw"
done
cmp -s "${work}/expected.raw" "${work}/ladspa.raw" \
  || { echo "FAIL: the installed LADSPA plug-in differs from the installed host" >&2; exit 1; }
# So does the installed LV2 bundle, in the folder Debian's LV2 hosts search,
# on float samples, which lv2apply writes as it got them from the plug-in
# and the host filters through the same 24-bit path.
ffmpeg -nostdin -v error -i "${work}/in.wav" -c:a pcm_f32le "${work}/in-float.wav"
"${host}" process "${work}/in-float.wav" "${work}/expected-float.wav" --module bass-boost \
  --frequency 80 --gain 9 --quiet
LV2_PATH=/usr/lib/lv2 lv2apply -i "${work}/in-float.wav" -o "${work}/lv2.wav" \
  -c frequency 80 -c gain 9 urn:sonquet:bass-boost-stereo >/dev/null
for wav in expected-float lv2; do
  ffmpeg -nostdin -v error -i "${work}/${wav}.wav" -f f32le "${work}/${wav}.raw"
done
cmp -s "${work}/expected-float.raw" "${work}/lv2.raw" \
  || { echo "FAIL: the installed LV2 plug-in differs from the installed host" >&2; exit 1; }
gzip -dc /usr/share/man/man1/sonquet-host.1.gz | groff -man -Tutf8 -z \
  || { echo "FAIL: the installed manual page does not format" >&2; exit 1; }
[[ -f /usr/share/bash-completion/completions/sonquet-host ]] \
  || { echo "FAIL: no bash completion installed" >&2; exit 1; }
echo "package: ${deb} installs, runs and is removed"
