#!/usr/bin/env bash
# Runs every libFuzzer target of a `fuzz` build, one after the other, each on
# a fresh copy of its corpus (fuzz/corpus/<target>/), so the inputs a run
# finds never touch the repository. Options go to every target as they are;
# a failing input is kept in BUILD_DIR/fuzz-artifacts/ and fails the script.
#
#   scripts/fuzz.sh                                  build/fuzz, 20 s each (CI)
#   scripts/fuzz.sh build/fuzz -max_total_time=3600  an hour each
#   scripts/fuzz.sh build/fuzz -runs=1000000         a million executions each
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/fuzz}
shift || true
options=("$@")
if ((${#options[@]} == 0)); then options=(-max_total_time=20); fi

artifacts="${build_dir}/fuzz-artifacts"
mkdir -p "${artifacts}"
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

for target in process settings_store audio_reader; do
  echo "== fuzz ${target} ${options[*]}"
  cp -r "fuzz/corpus/${target}" "${work}/${target}"
  # The targets write their scratch files in TMPDIR: keep them in the
  # run's own folder.
  TMPDIR="${work}" "${build_dir}/fuzz/${target}_fuzzer" "${options[@]}" -print_final_stats=1 \
    -artifact_prefix="${artifacts}/${target}-" "${work}/${target}"
done
