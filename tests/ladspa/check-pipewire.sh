#!/usr/bin/env bash
# Starts a private, headless PipeWire daemon (its own runtime folder, a dummy
# driver, no hardware) with docs/pipewire's Bass Boost sink in its conf.d, as
# a user installs it, and checks that the sink comes up with the plug-in's
# controls at the configured values. Then the same with an empty LADSPA_PATH:
# the daemon must refuse the configuration, so the sink above really ran the
# plug-in from LADSPA_DIR.
#
# Given SONQUET_HOST and FLOAT_SAMPLES, it then plays a float WAV with bits
# below 16 into the sink and records what comes out, which must be bit for
# bit what `sonquet-host process --bits 24` writes at the sink's settings;
# then the same for a sine above full scale.
# With no session manager the script configures the ports and links them
# itself; the graph runs on a dummy driver at a quantum of 4096 frames.
#
#   check-pipewire.sh LADSPA_DIR CONFIG [SONQUET_HOST FLOAT_SAMPLES]
#
# Exits 77 (skipped) when PipeWire's daemon or a tool it needs is missing.
set -euo pipefail

ladspa_dir=$1 config=$2 sonquet_host=${3:-} float_samples=${4:-}
tools=(pipewire pw-dump)
[[ -n $sonquet_host ]] && tools+=(pw-cli pw-link pw-play pw-record)
for program in "${tools[@]}"; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program not installed (Debian: pipewire-bin)"
    exit 77
  fi
done

work=$(mktemp -d)
daemon="" player="" recorder=""
cleanup() {
  for pid in $player $recorder $daemon; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/conf/pipewire.conf.d" "$work/run"
cp "$config" "$work/conf/pipewire.conf.d/"
cat >"$work/conf/pipewire.conf" <<'CONF'
context.properties = {
  core.daemon = true
  core.name   = pipewire-0
  default.clock.rate        = 48000
  default.clock.quantum     = 4096
  default.clock.min-quantum = 4096
  default.clock.max-quantum = 4096
}
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.*       = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-spa-node-factory }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-access }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-link-factory }
]
context.objects = [
  { factory = spa-node-factory
    args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
]
CONF

export XDG_RUNTIME_DIR=$work/run
unset PIPEWIRE_REMOTE

# Starts the daemon with LADSPA_PATH=$1 and waits for its socket or its end.
start_daemon() {
  PIPEWIRE_CONFIG_DIR=$work/conf LADSPA_PATH=$1 pipewire >"$work/daemon.log" 2>&1 &
  daemon=$!
  for _ in $(seq 100); do
    [[ -S $work/run/pipewire-0 ]] && return 0
    kill -0 "$daemon" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
stop_daemon() {
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
  daemon=""
  rm -f "$work/run/pipewire-0" "$work/run/pipewire-0.lock"
}

if ! start_daemon "$ladspa_dir"; then
  cat "$work/daemon.log"
  echo "FAIL: PipeWire did not start with $config"
  exit 1
fi
timeout 20 pw-dump >"$work/dump.json"
stop_daemon

# pw-dump's JSON without white space: the sink node, and the plug-in's
# controls at the values the configuration gives them.
json=$(tr -d ' \n' <"$work/dump.json")
failures=0
expect() {
  if [[ $json != *"$1"* ]]; then
    echo "FAIL: no $1 in pw-dump's output"
    failures=$((failures + 1))
  fi
}
expect '"node.name":"effect_input.sonquet_bass_boost"'
expect '"media.class":"Audio/Sink"'
expect '"params":["bass_boost:Frequency(Hz)",60,"bass_boost:Gain(dB)",15]'

mkdir "$work/empty"
if start_daemon "$work/empty" && sleep 1 && kill -0 "$daemon" 2>/dev/null; then
  echo "FAIL: PipeWire started the sink without the plug-in in its LADSPA_PATH"
  failures=$((failures + 1))
fi
stop_daemon

if ((failures)); then exit 1; fi
echo "pipewire: $(basename "$config") makes its sink with sonquet's Bass Boost"
[[ -z $sonquet_host ]] && exit 0

# Waits for node NAME, gives it DIRECTION's stereo float ports, as a
# session manager would, and waits for them.
dsp_ports() {
  local name=$1 direction=$2
  for _ in $(seq 200); do
    if [[ $(pw-cli list-objects Node 2>/dev/null) == *"node.name = \"$name\""* ]]; then break; fi
    sleep 0.1
  done
  pw-cli set-param "$name" PortConfig "{ direction: $direction, mode: dsp, format: {
    mediaType: audio, mediaSubtype: raw, format: F32P, rate: 48000, channels: 2,
    position: [ FL, FR ] } }" >/dev/null
  for _ in $(seq 100); do
    if [[ $(pw-link --input --output) == *"$name:"*"$name:"* ]]; then return 0; fi
    sleep 0.1
  done
  echo "FAIL: $name has no ports"
  return 1
}
link() {
  pw-link "$1:$2_FL" "$3:$4_FL"
  pw-link "$1:$2_FR" "$3:$4_FR"
}

# Half a second of pink noise at the graph's rate, with bits below 16, then
# two quanta of silence: the last quantum a player sends may be lost.
export SONQUET_REGISTRY=$work/registry
"$sonquet_host" generate pink "$work/in16.wav" --rate 48000 --channels 2 --seconds 0.5 \
  --level -3 >/dev/null
"$float_samples" make "$work/in16.wav" 0.8317 "$work/in.wav" 8192
# The sink's plug-in and controls.
options=(--module bass-boost --frequency 60 --gain 15)
"$sonquet_host" process --quiet --bits 24 "${options[@]}" "$work/in.wav" "$work/expected.wav" \
  2>/dev/null
"$sonquet_host" process --quiet --bits 16 "${options[@]}" "$work/in.wav" "$work/expected16.wav" \
  2>/dev/null

# Plays IN into the sink of a daemon started for it, so the plug-in starts
# from silence as process does, and records the sink's output into OUT.
play_through_sink() {
  local in=$1 out=$2
  start_daemon "$ladspa_dir" || { cat "$work/daemon.log"; echo "FAIL: PipeWire did not start"; exit 1; }
  local input=effect_input.sonquet_bass_boost output=effect_output.sonquet_bass_boost
  dsp_ports "$input" Input
  dsp_ports "$output" Output
  # The recorder first: all before the sound is silence, and none is lost.
  pw-record --target 0 --rate 48000 --channels 2 --format f32 \
    -P '{ node.name = sonquet-recorder }' "$out" &
  recorder=$!
  dsp_ports sonquet-recorder Input
  link "$output" output sonquet-recorder input
  pw-play --target 0 -P '{ node.name = sonquet-player }' "$in" &
  player=$!
  dsp_ports sonquet-player Output
  link sonquet-player output "$input" playback
  if ! timeout 30 tail --pid="$player" -f /dev/null; then
    echo "FAIL: pw-play did not finish"
    exit 1
  fi
  wait "$player" || true
  player=""
  sleep 0.5
  kill -INT "$recorder"
  wait "$recorder" || true
  recorder=""
  stop_daemon
}

play_through_sink "$work/in.wav" "$work/recorded.wav"

if ! "$float_samples" same --recorded "$work/expected.wav" "$work/recorded.wav"; then
  echo "FAIL: what the sink played differs from sonquet-host process --bits 24 ${options[*]}"
  exit 1
fi
status=0
"$float_samples" same --recorded "$work/expected16.wav" "$work/recorded.wav" 2>/dev/null ||
  status=$?
if ((status != 1)); then
  echo "FAIL: the 16-bit path gives the same samples, so the recording does not tell them apart"
  exit 1
fi
echo "pipewire: the sink plays float audio bit for bit as sonquet-host process --bits 24"

# Above full scale: a 50 Hz sine at +6 dBFS, which the float graph carries
# into the plug-in and out of it, as process's float output does: about 6.07
# once settled (the shelf's +9.7 dB at 50 Hz), where an input held at full
# scale would give 3.04.
"$float_samples" sine "$work/loud-sine.wav" 48000 2 50 6 1
"$float_samples" make "$work/loud-sine.wav" 1 "$work/loud.wav" 8192
"$sonquet_host" process --quiet --bits 24 "${options[@]}" "$work/loud.wav" \
  "$work/expected-loud.wav" 2>/dev/null
play_through_sink "$work/loud.wav" "$work/recorded-loud.wav"
if ! "$float_samples" same --recorded "$work/expected-loud.wav" "$work/recorded-loud.wav"; then
  echo "FAIL: a +6 dBFS sine through the sink differs from sonquet-host process --bits 24" \
    "${options[*]}"
  exit 1
fi
peak=$("$float_samples" peak "$work/expected-loud.wav" 0.5)
if ! awk -v peak="$peak" 'BEGIN { exit !(peak >= 6.0 && peak <= 6.15) }'; then
  echo "FAIL: a +6 dBFS sine through the sink peaks at $peak once settled, not about 6.07"
  exit 1
fi
echo "pipewire: the sink carries a +6 dBFS sine as process's float output does, peak $peak"
