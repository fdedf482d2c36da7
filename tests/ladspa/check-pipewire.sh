#!/usr/bin/env bash
# Starts a private, headless PipeWire daemon (its own runtime folder, a dummy
# driver, no hardware) with docs/pipewire's Bass Boost sink in its conf.d, as
# a user installs it, and checks that the sink comes up with the plug-in's
# controls at the configured values. Then the same with an empty LADSPA_PATH:
# the daemon must refuse the configuration, so the sink above really ran the
# plug-in from LADSPA_DIR.
#
#   check-pipewire.sh LADSPA_DIR CONFIG
#
# Exits 77 (skipped) when PipeWire's daemon or pw-dump is missing.
set -euo pipefail

ladspa_dir=$1 config=$2
for program in pipewire pw-dump; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program not installed (Debian: pipewire-bin)"
    exit 77
  fi
done

work=$(mktemp -d)
daemon=""
cleanup() {
  if [[ -n $daemon ]]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/conf/pipewire.conf.d" "$work/run"
cp "$config" "$work/conf/pipewire.conf.d/"
cat >"$work/conf/pipewire.conf" <<'CONF'
context.properties = {
  core.daemon = true
  core.name   = pipewire-0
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
