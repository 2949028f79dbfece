#!/usr/bin/env bash
# The plug-in's own Bypass in a real LV2 host that also connects its "enabled" port: runs the built
# plug-in in jalv.gtk3 with its generic UI under Xvfb with a dummy JACK server, Drive at its top, and
# plays a -20 dBFS 1 kHz sine through it, once with each switch set through jalv's controls. The
# generic Bypass control set to 1 must stay there (the plug-in sends no other bypass value back) and
# the output must follow: processed some 20 dB louder, bypassed at the input's level. The host's
# "enabled" port off bypasses as well.
# (jalv.gtk3 lays its generic controls out in an order that changes from run to run, so the controls
# are set as jalv's -c option sets them, through the same path as the generic UI's widgets.)
# Usage: jalv_bypass_check.sh <the .lv2 bundle> <plug-in URI>
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270 # seconds for the whole run, Xvfb included
readonly bypassed_tolerance_db=0.5 processed_gain_db=10

source "$(dirname "$0")/../../scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  require_tools jalv.gtk3 jackd jack_wait jack_lsp jack-play jack-record xvfb-run xauth sox timeout
  run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$@"
  exit
fi

shift
export LV2_PATH
LV2_PATH=$(dirname "$1")
uri=$2
# jalv names a parameter's control after the last part of its URI.
bypass_control=$(basename "$uri" | tr -c 'A-Za-z0-9\n' '_')_bypass
drive_at_top=$(basename "$uri" | tr -c 'A-Za-z0-9\n' '_')_trim=15.85

begin_session

# RMS level in dBFS of the left channel of a recording, from half a second into its sound: the
# silence before the sound reached the recorder is cut off first.
rms_level() {
  sox "$1" -n remix 1 silence 1 0.01 -60d trim 0.5 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'
}

# The bypass values that jalv's dump shows passing, one per line: "ui <value>" for those jalv sends
# to the plug-in, "plugin <value>" for those the plug-in sends back.
bypass_messages() {
  awk '/^## UI => Plugin/ { from = "ui" } /^## Plugin => UI/ { from = "plugin" }
       /:bypass>/ { wanted = 1; next }
       wanted && /patch:value/ { split ($0, parts, "\""); print from, parts[2] + 0; wanted = 0 }' "$work/$1"
}

player_is_connected() { is_connected fx:audio_in_1 && is_connected fx:audio_in_2; }

# One try: a server and jalv with the given controls, the sine playing into it, and 2 s of its
# output recorded once the player's ports are connected.
# Usage: record_case <name> [jalv options...]
record_case() {
  local name=$1
  shift
  start_dummy_jack
  # jalv's dump goes to a file, which the C library would flush only every few kilobytes.
  LD_PRELOAD=/usr/libexec/coreutils/libstdbuf.so _STDBUF_O=L start_jalv "$uri" -g -s -d -c "$drive_at_top" "$@"
  local jalv=${started[0]}
  start_jack_client play.log "jack-play did not connect to jalv" player_is_connected \
    env JACK_PLAY_CONNECT_TO='fx:audio_in_%d' jack-play -b 65536 "$work/in.wav"
  local player=${started[0]}
  start_recorder "$work/$name.wav"
  stop_recorder_after "$work/$name.wav" 2
  require_unbroken_audio
  kill "$player" "$jalv" 2> /dev/null || true
  wait_for 60 is_stopped "$jalv" || fail "$name: jalv.gtk3 did not stop"
  cp "$work/jalv.log" "$work/$name.dump"
}

# Runs jalv with the given controls, records its output while the sine plays and checks that the
# output is processed or bypassed, and that no other bypass value came back from the plug-in.
# Usage: check_case <name> processed|bypassed [jalv options...]
check_case() {
  local name=$1 expected=$2 level snapped
  shift 2
  try_with_fresh_servers 60 record_case "$name" "$@"

  snapped=$(bypass_messages "$name.dump" | awk '$1 == "ui" { held = $2 } $1 == "plugin" && $2 != held { print $2; exit }')
  [ -z "$snapped" ] || fail "$name: the plug-in sent bypass $snapped back, unlike the control's value"

  level=$(rms_level "$work/$name.wav")
  [ -n "$level" ] || fail "$name: the recording has no level"
  if [ "$expected" = bypassed ]; then
    awk -v l="$level" -v i="$input_level" -v t="$bypassed_tolerance_db" 'BEGIN { d = l - i; if (d < 0) d = -d; exit !(d <= t) }' \
      || fail "$name: the output is at $level dBFS RMS, not the input's $input_level dBFS"
  else
    awk -v l="$level" -v i="$input_level" -v g="$processed_gain_db" 'BEGIN { exit !(l >= i + g) }' \
      || fail "$name: the output is at $level dBFS RMS, not processed (the input is at $input_level dBFS)"
  fi
  echo "$name: $level dBFS RMS"
}

# Long enough for a slow run; 16 bits keep the file small and the noise far below the levels measured.
sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 60 sine 1000 vol 0.1
input_level=$(sox "$work/in.wav" -n remix 1 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')

check_case processed processed -c "$bypass_control=0"
check_case own_bypass bypassed -c "$bypass_control=1"
check_case host_bypass bypassed -c enabled=0
check_case both_bypass bypassed -c "$bypass_control=1" -c enabled=0

echo "PASS: jalv.gtk3's generic Bypass keeps its value and the audio follows it; the host's enabled port bypasses too"
