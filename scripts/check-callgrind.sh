#!/usr/bin/env bash
# Instructions per sample of the Bass Boost kernel under callgrind, mono and
# stereo, against the figures recorded in bench/callgrind_baseline.txt: fails
# when either rises more than 10% above its record. Counts, not times, so it
# is stable on a busy machine.
#
#   scripts/check-callgrind.sh [build/default]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
driver="${build}/bench/sonquet_callgrind_driver"
baseline=bench/callgrind_baseline.txt
[[ -x "${driver}" ]] || { echo "check-callgrind: ${driver} not built" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "${out}"' EXIT

# Total instructions of one driver run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="${out}/cg.out" "${driver}" "$1" "$2" \
    >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "${out}/cg.out"
}

small=$((576 * 32))
large=$((576 * 128))
status=0
for channels in 1 2; do
  name=$([[ ${channels} == 1 ]] && echo mono || echo stereo)
  low=$(instructions "${small}" "${channels}")
  high=$(instructions "${large}" "${channels}")
  per_sample=$(awk -v h="${high}" -v l="${low}" -v n=$(((large - small) * channels)) \
    'BEGIN { printf "%.2f", (h - l) / n }')
  recorded=$(awk -v k="${name}" '$1 == k { print $2 }' "${baseline}")
  limit=$(awk -v r="${recorded}" 'BEGIN { printf "%.2f", r * 1.10 }')
  verdict=$(awk -v p="${per_sample}" -v m="${limit}" 'BEGIN { print (p <= m) ? "ok" : "FAIL" }')
  echo "callgrind ${name}: ${per_sample} instructions per sample (recorded ${recorded}, limit ${limit}) ${verdict}"
  [[ ${verdict} == ok ]] || status=1
done
exit ${status}
