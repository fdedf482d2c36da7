#!/usr/bin/env bash
# Instructions per sample of the Bass Boost kernel under callgrind, mono and
# stereo, against the figures recorded in bench/callgrind_baseline.txt: fails
# when either rises more than 10% above its record. Counts, not times, so it
# is stable on a busy machine. The record holds for the compiler it names;
# a build by another compiler (bench/compiler.txt in the build) gets its
# figures reported and passes.
#
#   scripts/check-callgrind.sh [build/default]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
driver="${build}/bench/sonquet_callgrind_driver"
built_with_file="${build}/bench/compiler.txt"
baseline=bench/callgrind_baseline.txt
[[ -x "${driver}" ]] || { echo "check-callgrind: ${driver} not built" >&2; exit 1; }
[[ -f "${built_with_file}" ]] || { echo "check-callgrind: ${built_with_file} missing" >&2; exit 1; }

built_with=$(cat "${built_with_file}")
recorded_with=$(awk '$1 == "compiler" { $1 = ""; sub(/^ +/, ""); print; exit }' "${baseline}")
compared=true
if [[ "${built_with}" != "${recorded_with}" ]]; then
  compared=false
  echo "callgrind: figures recorded with ${recorded_with:-an unnamed compiler}, this build" \
    "is ${built_with}: reported, not checked"
fi

out=$(mktemp -d)
trap 'rm -rf "${out}"' EXIT

# Total instructions of one driver run, each run in an output file of its
# own: a run that fails must never leave an earlier run's counts to be read.
instructions() {
  local counts log total
  counts=$(mktemp "${out}/callgrind.XXXXXX")
  log="${counts}.log"
  if ! valgrind --tool=callgrind --callgrind-out-file="${counts}" "${driver}" "$1" "$2" \
      >"${log}" 2>&1; then
    cat "${log}" >&2
    echo "check-callgrind: valgrind failed on ${driver} $1 $2" >&2
    return 1
  fi
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "${counts}" 2>/dev/null || true)
  if [[ ! ${total} =~ ^[0-9]+$ ]]; then
    echo "check-callgrind: no instruction total in ${counts}" >&2
    return 1
  fi
  echo "${total}"
}

block=$("${driver}" --block-frames)
small=$((block * 32))
large=$((block * 128))
status=0
for channels in 1 2; do
  name=$([[ ${channels} == 1 ]] && echo mono || echo stereo)
  low=$(instructions "${small}" "${channels}") || exit 1
  high=$(instructions "${large}" "${channels}") || exit 1
  per_sample=$(awk -v h="${high}" -v l="${low}" -v n=$(((large - small) * channels)) \
    'BEGIN { printf "%.2f", (h - l) / n }')
  recorded=$(awk -v k="${name}" '$1 == k { print $2 }' "${baseline}")
  limit=$(awk -v r="${recorded}" 'BEGIN { printf "%.2f", r * 1.10 }')
  verdict=$(awk -v p="${per_sample}" -v m="${limit}" 'BEGIN { print (p <= m) ? "ok" : "FAIL" }')
  if [[ ${compared} == false ]]; then verdict="not checked"; fi
  echo "callgrind ${name}: ${per_sample} instructions per sample (recorded ${recorded}, limit ${limit}) ${verdict}"
  if [[ ${verdict} == FAIL ]]; then status=1; fi
done
exit ${status}
