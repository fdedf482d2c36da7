#!/bin/sh
# Past 4 GiB for real, too slow for the default tests (ctest does not run
# it): a WAV OUT of 4.4 GB must come out RF64 holding every frame, and a WAV
# of unknown length (all-ones sizes) piped into standard input must be read
# to its end. Needs about 10 GiB free in FOLDER.
# Usage: tests/host/large_wav_run.sh BUILD/host/sonquet-host [FOLDER]
set -eu
host=${1:?usage: $0 SONQUET_HOST [FOLDER]}
dir=${2:-${TMPDIR:-/tmp}}
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 0; }
avail=$(df -Pk "$dir" | awk 'NR == 2 { print $4 }')
[ "$avail" -ge $((10 * 1024 * 1024)) ] || { echo "skipped: under 10 GiB free in $dir"; exit 0; }
work=$(mktemp -d "$dir/sonquet-large.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
frames=1111000000  # 16-bit stereo at 44.1 kHz: 7 hours, 4.44 GB

# Silence, sparse on disk, behind a header whose sizes say "unknown".
python3 - "$work/in.wav" "$frames" <<'PY'
import struct, sys
path, frames = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEfmt "
            + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16)
            + b"data" + struct.pack("<I", 0xFFFFFFFF))
    f.truncate(44 + frames * 4)
PY

# Frames a WAV, RF64 or Wave64 file states, and its first four bytes.
stated() {
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(4096)
magic = head[:4].decode("latin-1")
if magic == "RF64":
    frames = struct.unpack_from("<Q", head, 36)[0]
elif magic == "riff":
    at = 40
    while head[at:at + 4] != b"data":
        at += (struct.unpack_from("<Q", head, at + 16)[0] + 7) & ~7
    frames = (struct.unpack_from("<Q", head, at + 16)[0] - 24) // 4
else:
    at = head.find(b"data")
    frames = struct.unpack_from("<I", head, at + 4)[0] // 4
print(magic, frames)
PY
}

status=0
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1: $2"; else echo "FAILED: $1: $2, expected $3"; status=1; fi
}

"$host" process "$work/in.wav" "$work/out.wav" --quiet
check "WAV OUT past 4 GiB" "$(stated "$work/out.wav")" "RF64 $frames"
if command -v sox >/dev/null; then
  check "sox reads it" "$(sox --i -s "$work/out.wav")" "$frames"
fi
rm -f "$work/out.wav"

cat "$work/in.wav" | "$host" process - "$work/out.w64" --quiet
check "WAV of unknown length on standard input" "$(stated "$work/out.w64")" "riff $frames"
exit $status
