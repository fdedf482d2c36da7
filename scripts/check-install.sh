#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that what was installed
# works there on its own: the host, the effect library and the platform
# library carry an $ORIGIN RUNPATH and no path of the build tree, the host
# (reached through its link in bin/) loads both libraries from the prefix
# with no LD_LIBRARY_PATH, and processes a file. Run by CTest
# (install_layout); CMAKE_COMMAND and READELF may name the tools. With
# LADSPA_DIR, sonquet-ladspa.so there has no RUNPATH, and a LADSPA host loads
# it from the prefix without loading any other library of ours. With LV2_DIR,
# so does the sonquet.lv2 bundle there, in an LV2 host.
#
#   scripts/check-install.sh BUILD_DIR PLUGIN_DIR BIN_DIR [LADSPA_DIR [LV2_DIR]]
#     PLUGIN_DIR, BIN_DIR, LADSPA_DIR, LV2_DIR: the install folders, relative
#     to the prefix; LADSPA_DIR "-" skips the LADSPA checks
set -euo pipefail

build=$(realpath "$1")
plugin_dir=$2
bin_dir=$3
ladspa_dir=${4:-}
lv2_dir=${5:-}
cmake=${CMAKE_COMMAND:-cmake}
readelf=${READELF:-readelf}
source_dir=$(realpath "$(dirname "$0")/..")

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
prefix="${work}/prefix"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

unset LD_LIBRARY_PATH DESTDIR
"${cmake}" --install "${build}" --prefix "${prefix}" >"${work}/install.log" \
  || { cat "${work}/install.log" >&2; exit 1; }

folder="${prefix}/${plugin_dir}"
for file in sonquet-host libsonquet.so libsonquet_platform.so; do
  [[ -f "${folder}/${file}" ]] || { fail "${folder}/${file} not installed"; continue; }
  dynamic=$("${readelf}" -d "${folder}/${file}")
  if grep -q '(RPATH)' <<<"${dynamic}"; then fail "${file} has an RPATH, not a RUNPATH"; fi
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p' <<<"${dynamic}")
  # The platform library needs nothing of ours, so it needs no RUNPATH.
  if [[ ${file} == libsonquet_platform.so ]]; then
    [[ -z ${runpath} || ${runpath} == '$ORIGIN' ]] || fail "${file} RUNPATH is '${runpath}'"
  else
    [[ ${runpath} == '$ORIGIN' ]] || fail "${file} RUNPATH is '${runpath}', not \$ORIGIN"
  fi
  if grep -qF -e "${build}" -e "${source_dir}" <<<"${dynamic}"; then
    fail "${file} still names the build or source tree"
  fi
done

host="${prefix}/${bin_dir}/sonquet-host"
[[ -L ${host} ]] || fail "${host} is not a link"
for page in share/man/man1/sonquet-host.1 share/bash-completion/completions/sonquet-host; do
  [[ -f "${prefix}/${page}" ]] || fail "${page} not installed"
done

export SONQUET_REGISTRY="${work}/registry.sqlite3"
run() {
  LD_DEBUG=libs LD_DEBUG_OUTPUT="${work}/loader" "${host}" "$@" >"${work}/out.log" 2>&1 \
    || { cat "${work}/out.log" >&2; fail "sonquet-host $* failed"; }
}
# Every library of ours the last run loaded came from the prefix. grep reads
# the files itself: behind a pipe, grep -q's early exit could kill the writer
# with SIGPIPE, which pipefail turns into a failure.
loaded_from_prefix() {
  for library in libsonquet.so libsonquet_platform.so; do
    if ! grep -q "calling init: ${folder}/${library}\$" "${work}"/loader.*; then
      fail "sonquet-host $1: ${library} not loaded from ${folder}"
    fi
  done
  rm -f "${work}"/loader.*
}
run --version
loaded_from_prefix --version
grep -q 'interface' "${work}/out.log" || fail "--version names no library interface"
run generate sweep "${work}/in.wav" --seconds 1
run process "${work}/in.wav" "${work}/out.wav" --module bass-boost --quiet
loaded_from_prefix process
if cmp -s "${work}/in.wav" "${work}/out.wav"; then fail "process left the audio unchanged"; fi
[[ ! -e ${SONQUET_REGISTRY} ]] || fail "process wrote a settings store"

if [[ -n ${ladspa_dir} && ${ladspa_dir} != - ]]; then
  ladspa="${prefix}/${ladspa_dir}/sonquet-ladspa.so"
  if [[ -f ${ladspa} ]]; then
    dynamic=$("${readelf}" -d "${ladspa}")
    if grep -qE '\((RPATH|RUNPATH)\)' <<<"${dynamic}"; then
      fail "sonquet-ladspa.so has a search path; it needs no library of ours"
    fi
    if grep -qF -e "${build}" -e "${source_dir}" <<<"${dynamic}"; then
      fail "sonquet-ladspa.so still names the build or source tree"
    fi
    if command -v analyseplugin >/dev/null; then
      LD_DEBUG=libs LD_DEBUG_OUTPUT="${work}/loader" analyseplugin "${ladspa}" >"${work}/out.log" 2>&1 \
        || { cat "${work}/out.log" >&2; fail "analyseplugin cannot load ${ladspa}"; }
      if grep -q 'calling init: .*libsonquet' "${work}"/loader.*; then
        fail "sonquet-ladspa.so loaded another library of ours"
      fi
      rm -f "${work}"/loader.*
    fi
  else
    fail "${ladspa} not installed"
  fi
fi

if [[ -n ${lv2_dir} ]]; then
  bundle="${prefix}/${lv2_dir}/sonquet.lv2"
  lv2="${bundle}/sonquet.so"
  if [[ -f ${lv2} && -f ${bundle}/manifest.ttl && -f ${bundle}/sonquet.ttl ]]; then
    dynamic=$("${readelf}" -d "${lv2}")
    if grep -qE '\((RPATH|RUNPATH)\)' <<<"${dynamic}"; then
      fail "sonquet.lv2/sonquet.so has a search path; it needs no library of ours"
    fi
    if grep -qF -e "${build}" -e "${source_dir}" <<<"${dynamic}"; then
      fail "sonquet.lv2/sonquet.so still names the build or source tree"
    fi
    if command -v lv2apply >/dev/null; then
      LV2_PATH="${prefix}/${lv2_dir}" LD_DEBUG=libs LD_DEBUG_OUTPUT="${work}/loader" \
        lv2apply -i "${work}/in.wav" -o "${work}/lv2.wav" urn:sonquet:bass-boost-stereo \
        >"${work}/out.log" 2>&1 \
        || { cat "${work}/out.log" >&2; fail "lv2apply cannot run ${bundle}"; }
      if grep -q 'calling init: .*libsonquet' "${work}"/loader.*; then
        fail "sonquet.lv2/sonquet.so loaded another library of ours"
      fi
      rm -f "${work}"/loader.*
    fi
  else
    fail "${bundle} not installed whole"
  fi
fi

if ((failures > 0)); then exit 1; fi
echo "check-install: ${prefix} works on its own"
