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
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
source_dir=$(realpath "${sonquet_root}")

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

# FILE's dynamic section: no RPATH, a RUNPATH among those allowed ('' for
# none) and no path of the build or source tree.
check_dynamic() {  # NAME FILE ALLOWED_RUNPATH...
  local name=$1 file=$2 dynamic runpath allowed ok=false
  shift 2
  dynamic=$("${readelf}" -d "${file}")
  if grep -q '(RPATH)' <<<"${dynamic}"; then fail "${name} has an RPATH, not a RUNPATH"; fi
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p' <<<"${dynamic}")
  for allowed in "$@"; do
    if [[ ${runpath} == "${allowed}" ]]; then ok=true; fi
  done
  ${ok} || fail "${name} RUNPATH is '${runpath}', not one of:$(printf " '%s'" "$@")"
  if grep -qF -e "${build}" -e "${source_dir}" <<<"${dynamic}"; then
    fail "${name} still names the build or source tree"
  fi
}

# Runs COMMAND with the loader's log in ${work}/loader.* and its output in
# ${work}/out.log.
traced() {
  rm -f "${work}"/loader.*
  LD_DEBUG=libs LD_DEBUG_OUTPUT="${work}/loader" "$@" >"${work}/out.log" 2>&1 \
    || { cat "${work}/out.log" >&2; fail "$(basename "$1") ${*:2} failed"; }
}

folder="${prefix}/${plugin_dir}"
for file in sonquet-host libsonquet.so libsonquet_platform.so; do
  if [[ ! -f "${folder}/${file}" ]]; then fail "${folder}/${file} not installed"; continue; fi
  # The platform library needs nothing of ours, so it needs no RUNPATH.
  # shellcheck disable=SC2016  # $ORIGIN is the loader's, not the shell's
  if [[ ${file} == libsonquet_platform.so ]]; then
    check_dynamic "${file}" "${folder}/${file}" '' '$ORIGIN'
  else
    check_dynamic "${file}" "${folder}/${file}" '$ORIGIN'
  fi
done

host="${prefix}/${bin_dir}/sonquet-host"
[[ -L ${host} ]] || fail "${host} is not a link"
for page in share/man/man1/sonquet-host.1 share/bash-completion/completions/sonquet-host; do
  [[ -f "${prefix}/${page}" ]] || fail "${page} not installed"
done

export SONQUET_REGISTRY="${work}/registry.sqlite3"
# Every library of ours the last run loaded came from the prefix.
loaded_from_prefix() {
  local problem
  while IFS= read -r problem; do
    fail "sonquet-host $1: ${problem}"
  done < <(sonquet_not_loaded_from "${folder}" "${work}"/loader.* || true)
}
traced "${host}" --version
loaded_from_prefix --version
grep -q 'interface' "${work}/out.log" || fail "--version names no library interface"
traced "${host}" generate sweep "${work}/in.wav" --seconds 1
traced "${host}" process "${work}/in.wav" "${work}/out.wav" --module bass-boost --quiet
loaded_from_prefix process
if cmp -s "${work}/in.wav" "${work}/out.wav"; then fail "process left the audio unchanged"; fi
[[ ! -e ${SONQUET_REGISTRY} ]] || fail "process wrote a settings store"

# A plug-in needs no library of ours: no search path, and a plug-in host
# (COMMAND, when installed) that runs it loads none.
check_plugin() {  # NAME FILE COMMAND...
  local name=$1 file=$2
  shift 2
  check_dynamic "${name}" "${file}" ''
  if ! command -v "$1" >/dev/null; then return 0; fi
  traced "$@"
  if grep -q 'calling init: .*libsonquet' "${work}"/loader.*; then
    fail "${name} loaded another library of ours"
  fi
}

if [[ -n ${ladspa_dir} && ${ladspa_dir} != - ]]; then
  ladspa="${prefix}/${ladspa_dir}/sonquet-ladspa.so"
  if [[ -f ${ladspa} ]]; then
    check_plugin sonquet-ladspa.so "${ladspa}" analyseplugin "${ladspa}"
  else
    fail "${ladspa} not installed"
  fi
fi

if [[ -n ${lv2_dir} ]]; then
  bundle="${prefix}/${lv2_dir}/sonquet.lv2"
  lv2="${bundle}/sonquet.so"
  if [[ -f ${lv2} && -f ${bundle}/manifest.ttl && -f ${bundle}/sonquet.ttl ]]; then
    LV2_PATH="${prefix}/${lv2_dir}" check_plugin sonquet.lv2/sonquet.so "${lv2}" \
      lv2apply -i "${work}/in.wav" -o "${work}/lv2.wav" urn:sonquet:bass-boost-stereo
  else
    fail "${bundle} not installed whole"
  fi
fi

if ((failures > 0)); then exit 1; fi
echo "check-install: ${prefix} works on its own"
