#!/usr/bin/env bash
# Runs sonquet-ladspa.so in a real LADSPA host, or the sonquet.lv2 bundle in
# a real LV2 host, on 32-bit float WAVs whose samples carry bits below 16,
# and requires bit for bit the float samples that `sonquet-host process
# --bits 24` writes from the same file at the same settings: the plug-ins
# run the engine's 24-bit path. Each case also differs from `--bits 16`, so
# a plug-in that dropped the low bits would fail. Levels above full scale
# pass as a float chain carries them, into the plug-in and out, as in
# process's float output.
#
#   run-in-host.sh HOST SONQUET_HOST PLUGIN FLOAT_SAMPLES
#
# HOST is applyplugin, ffmpeg or gstreamer with PLUGIN the LADSPA library,
# or lv2apply, ffmpeg-lv2 or gstreamer-lv2 with PLUGIN the LV2 bundle
# folder. Every host reads and writes float, but applyplugin, which reads
# any file as float and writes only 16-bit PCM, flooring: its output is
# checked against the expected samples floored to 16 bits, except those at
# or above full scale, which its conversion to integers overflows. Exits 77
# (skipped) when the host program is not installed.
set -euo pipefail

host=$1 sonquet_host=$2 library=$3 float_samples=$4
skip=77

case $host in
  applyplugin) needed=applyplugin ;;
  ffmpeg | ffmpeg-lv2) needed=ffmpeg ;;
  lv2apply) needed=lv2apply ;;
  gstreamer | gstreamer-lv2) needed="gst-launch-1.0 gst-inspect-1.0" ;;
  *) echo "unknown host $host" >&2; exit 2 ;;
esac
for program in $needed; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is not installed (scripts/install-packages.sh installs it)"
    exit $skip
  fi
done
if [[ $host == ffmpeg ]] && ! grep -qw ladspa <<<"$(ffmpeg -hide_banner -filters 2>/dev/null)"; then
  echo "SKIP: this ffmpeg has no ladspa filter"
  exit $skip
fi
if [[ $host == ffmpeg-lv2 ]] && ! grep -qw lv2 <<<"$(ffmpeg -hide_banner -filters 2>/dev/null)"; then
  echo "SKIP: this ffmpeg has no lv2 filter"
  exit $skip
fi
if [[ $host == gstreamer ]] && ! gst-inspect-1.0 ladspa >/dev/null 2>&1; then
  echo "SKIP: GStreamer has no LADSPA element (gstreamer1.0-plugins-bad)"
  exit $skip
fi
if [[ $host == gstreamer-lv2 ]] && ! gst-inspect-1.0 lv2 >/dev/null 2>&1; then
  echo "SKIP: GStreamer has no LV2 element (gstreamer1.0-plugins-bad)"
  exit $skip
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A throwaway store: nothing of the user's is read or written.
export SONQUET_REGISTRY=$work/registry
export LADSPA_PATH
LADSPA_PATH=$(dirname "$library")
# The folder holding the bundle, and nothing installed on the system.
export LV2_PATH
LV2_PATH=$(dirname "$library")
export GST_REGISTRY=$work/gstreamer-registry.bin

# Pink noise, scaled in float by a gain that is no power of two: its samples
# fill the bits below 16, and those below 0.5 the bits below 2^-23 too,
# which the plug-ins round.
# The stereo file's peaks go past full scale, which a float chain keeps.
gains=(0 0.8317 1.4427)
for channels in 1 2; do
  "$sonquet_host" generate pink "$work/in$channels-16.wav" --channels $channels --seconds 0.5 \
    --level -3 >/dev/null
  "$float_samples" make "$work/in$channels-16.wav" "${gains[$channels]}" "$work/in$channels.wav"
done

# Runs the plug-in LABEL on IN into OUT with the controls in port order.
run_host() {
  local label=$1 in=$2 out=$3
  shift 3
  local names=(frequency gain type q)
  # sonquet_bass_boost_mono is urn:sonquet:bass-boost-mono.
  local uri="urn:sonquet:${label#sonquet_}"
  uri=${uri//_/-}
  case $host in
    lv2apply)
      local controls=() i=0
      for value in "$@"; do
        controls+=(-c "${names[$i]}" "$value")
        i=$((i + 1))
      done
      # lv2apply writes in its input's format: float.
      lv2apply -i "$in" -o "$out" "${controls[@]}" "$uri" ;;
    ffmpeg-lv2)
      local values="" i=0
      for value in "$@"; do
        values+="${values:+|}${names[$i]}=$value"
        i=$((i + 1))
      done
      # Escaped twice: once for the filter graph, once for the option.
      local escaped_uri=${uri//:/\\\\:}
      ffmpeg -nostdin -v error -y -i "$in" \
        -af "lv2=p=$escaped_uri:c=$values" -c:a pcm_f32le "$out" ;;
    applyplugin)
      # Reads float exactly; writes 16-bit PCM only, through libsndfile's
      # int path: floor(y x 2^31) >> 16, the 24-bit y floored to 16 bits.
      applyplugin "$in" "$out" "$library" "$label" "$@" ;;
    ffmpeg)
      local values="" i=0
      for value in "$@"; do
        values+="${values:+|}c$i=$value"
        i=$((i + 1))
      done
      ffmpeg -nostdin -v error -y -i "$in" \
        -af "ladspa=file=$library:plugin=$label:controls=$values" -c:a pcm_f32le "$out" ;;
    gstreamer | gstreamer-lv2)
      local properties=() i=0
      for value in "$@"; do
        properties+=("${names[$i]}=$value")
        i=$((i + 1))
      done
      local element="ladspa-sonquet-ladspa-so-${label//_/-}"
      # urn:sonquet:bass-boost-mono is urn-sonquet-bass-boost-mono.
      [[ $library == *.lv2 ]] && element=${uri//:/-}
      gst-launch-1.0 -q filesrc location="$in" ! wavparse ! audioconvert \
        ! "$element" "${properties[@]}" \
        ! audioconvert ! audio/x-raw,format=F32LE \
        ! wavenc ! filesink location="$out" ;;
  esac
}

failures=0
if [[ $host == gstreamer-lv2 ]]; then
  # Every plug-in is an element, stereo included: GStreamer offers a stereo
  # plug-in only when its ports are grouped as a stereo pair.
  gst-inspect-1.0 lv2 >"$work/elements" 2>&1
  for plugin in bass-boost-mono bass-boost-stereo variable-filters-mono variable-filters-stereo; do
    if ! grep -q "urn-sonquet-$plugin:" "$work/elements"; then
      echo "FAIL: GStreamer does not list urn:sonquet:$plugin"
      failures=$((failures + 1))
    fi
  done
fi
# module channels frequency gain [type q]
cases=(
  "bass-boost 1 60 15"
  "bass-boost 2 150 -12"
  "bass-boost 2 21932 6"
  "variable-filters 1 1000 -6 7 0.705"
  "variable-filters 2 60 15 0 1"
  "variable-filters 2 2500 3 1 2.5"
  "variable-filters 1 440 0 4 10"
  "variable-filters 2 8000 -9 6 0.33"
)
for case in "${cases[@]}"; do
  read -r module channels frequency gain type q <<<"$case"
  layout=$([[ $channels == 1 ]] && echo mono || echo stereo)
  label="sonquet_${module//-/_}_$layout"
  in=$work/in$channels.wav
  options=(--module "$module" --frequency "$frequency" --gain "$gain")
  controls=("$frequency" "$gain")
  if [[ $module == variable-filters ]]; then
    options+=(--type "$type" --q "$q")
    controls+=("$type" "$q")
  fi
  "$sonquet_host" process --quiet --bits 24 "${options[@]}" "$in" "$work/expected.wav"
  "$sonquet_host" process --quiet --bits 16 "${options[@]}" "$in" "$work/expected16.wav"
  run_host "$label" "$in" "$work/actual.wav" "${controls[@]}" >/dev/null
  floor=()
  [[ $host == applyplugin ]] && floor=(--floor-16)
  if ! "$float_samples" same "${floor[@]}" "$work/expected.wav" "$work/actual.wav"; then
    echo "FAIL: $label ${controls[*]} differs from sonquet-host process --bits 24 ${options[*]}"
    failures=$((failures + 1))
    continue
  fi
  # 1: differs; 0 would mean the input had nothing below 16 bits to keep.
  status=0
  "$float_samples" same "${floor[@]}" "$work/expected16.wav" "$work/actual.wav" 2>/dev/null ||
    status=$?
  if ((status != 1)); then
    echo "FAIL: $label ${controls[*]}: the 16-bit path gives the same samples, so this case" \
      "does not tell the paths apart"
    failures=$((failures + 1))
  else
    echo "ok: $label ${controls[*]}"
  fi
done

# Above full scale: a 50 Hz sine at +6 dBFS through Bass Boost at 80 Hz,
# -6 dB. Once its first swing has passed, the output's peak is the input's
# times the design's gain at 50 Hz, about 1.10 (-5.2 dB), not the 0.55 of an
# input held at full scale nor the 1.0 of an output clipped there; and it is
# bit for bit the float output of process, which keeps such levels too.
# applyplugin writes 16-bit PCM, which holds nothing above full scale.
if [[ $host != applyplugin ]]; then
  for channels in 1 2; do
    layout=$([[ $channels == 1 ]] && echo mono || echo stereo)
    label=sonquet_bass_boost_$layout
    in=$work/loud$channels.wav
    "$float_samples" sine "$in" 48000 $channels 50 6 1
    "$sonquet_host" process --quiet --bits 24 --module bass-boost --frequency 80 --gain -6 \
      "$in" "$work/expected.wav"
    run_host "$label" "$in" "$work/actual.wav" 80 -6 >/dev/null
    if ! "$float_samples" same "$work/expected.wav" "$work/actual.wav"; then
      echo "FAIL: $label 80 -6 on a +6 dBFS sine differs from sonquet-host process --bits 24"
      failures=$((failures + 1))
      continue
    fi
    peak=$("$float_samples" peak "$work/actual.wav" 0.5)
    if awk -v peak="$peak" 'BEGIN { exit !(peak >= 1.095 && peak <= 1.105) }'; then
      echo "ok: $label 80 -6 on a +6 dBFS sine, peak $peak"
    else
      echo "FAIL: $label 80 -6 on a +6 dBFS sine peaks at $peak once settled, not about 1.10"
      failures=$((failures + 1))
    fi
  done
fi
exit $((failures > 0))
