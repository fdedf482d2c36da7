#!/usr/bin/env bash
# End-to-end speed of `sonquet-host process` against general-purpose peers on
# the same 10-minute 44.1 kHz stereo 16-bit WAV, in one hyperfine run:
#   the host (Bass Boost, 60 Hz, +15 dB), sox's bass shelf, ffmpeg's lowshelf
#   (the same shelf), and a plain copy with cat.
# ffmpeg runs twice: as it comes, and with -filter_threads 1. As it comes it
# hands each ~1024-frame packet to a pool of filter threads, and on a
# virtual machine whose second core is idle waking those threads cost it
# 5x its single-threaded time; the single-threaded run is the fair peer.
# Then prints how many times faster the host is than each peer, against the
# goals: 4x sox, 5x ffmpeg, and no more than 3x the copy's time.
#
#   bench/end_to_end.sh [HOST]          # HOST: build/default/bin/sonquet-host
#
# Builds nothing. Installs sox, ffmpeg and hyperfine when missing. Works in
# build/end-to-end (E2E_DIR to change it): the input, the outputs and the
# exports results.md / results.json. E2E_WARMUP and E2E_RUNS (2 and 10) set
# hyperfine's warm-up and measured runs. The host runs against a settings
# store in that folder, never the user's. Not part of CI: it takes a minute
# and needs the peers installed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

host=${1:-build/default/bin/sonquet-host}
[[ -x ${host} ]] || { echo "end_to_end: ${host} not built (cmake --preset default && cmake --build --preset default)" >&2; exit 1; }
host=$(realpath "${host}")
dir=${E2E_DIR:-build/end-to-end}
warmup=${E2E_WARMUP:-2}
runs=${E2E_RUNS:-10}

scripts/install-packages.sh sox ffmpeg hyperfine

mkdir -p "${dir}"
cd "${dir}"
rm -f out.wav out-sox.wav out-ff.wav out-ff1.wav out-cat.wav registry.sqlite3
export SONQUET_REGISTRY=$PWD/registry.sqlite3

if [[ ! -s in.wav ]]; then
  "${host}" generate demo in.wav --seconds 600 --rate 44100 --channels 2
fi

echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo "file system of ${PWD}: $(df -T . | awk 'NR == 2 { print $2 }')"
echo "input: $(stat -c %s in.wav) bytes"

hyperfine --warmup "${warmup}" --runs "${runs}" \
  --export-markdown results.md --export-json results.json \
  --command-name sonquet-host \
  "'${host}' process in.wav out.wav --module bass-boost --frequency 60 --gain 15 --quiet" \
  --command-name sox \
  "sox in.wav out-sox.wav bass 15 60 1s" \
  --command-name ffmpeg \
  "ffmpeg -loglevel error -nostdin -y -i in.wav -af lowshelf=f=60:g=15:t=s:w=1 out-ff.wav" \
  --command-name ffmpeg-1-thread \
  "ffmpeg -loglevel error -nostdin -filter_threads 1 -y -i in.wav -af lowshelf=f=60:g=15:t=s:w=1 out-ff1.wav" \
  --command-name cat \
  "cat in.wav > out-cat.wav"

echo
cat results.md
echo
python3 - results.json <<'EOF'
import json, sys

results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
host = results["sonquet-host"]

def line(peer, times_faster_goal=None, at_most_goal=None):
    for stat in ("median", "mean"):
        ratio = results[peer][stat] / host[stat]
        if times_faster_goal is None and at_most_goal is None:
            text = f"host {ratio:.2f}x faster than {peer} (recorded, no goal)"
        elif times_faster_goal is not None:
            verdict = "met" if ratio >= times_faster_goal else "NOT met"
            text = f"host {ratio:.2f}x faster than {peer} (goal {times_faster_goal}x, {verdict})"
        else:
            ratio = 1 / ratio
            verdict = "met" if ratio <= at_most_goal else "NOT met"
            text = f"host takes {ratio:.2f}x the time of {peer} (goal at most {at_most_goal}x, {verdict})"
        print(f"{stat:>6}: {text}")

line("sox", times_faster_goal=4)
line("ffmpeg", times_faster_goal=5)
line("ffmpeg-1-thread")
line("cat", at_most_goal=3)
EOF
echo "exports: ${dir}/results.md, ${dir}/results.json"
