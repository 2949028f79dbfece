#!/usr/bin/env bash
# End to end in a real LV2 host: runs the built plug-in in jalv.gtk3 under Xvfb with a dummy JACK
# server, plays a stereo sine through it with jack-play, records the output with jack-record and
# checks that each channel's steady-state level comes out as it went in, within what the default
# equaliser bands do to the two tones.
# Usage: jalv_e2e.sh <the .lv2 bundle> <plug-in URI>
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270         # seconds for the whole run, Xvfb included
# The default equaliser bands shape these two tones by under 0.7 dB (440 Hz -0.53 dB, 1 kHz +0.68 dB).
readonly level_tolerance_db=1.0

source "$(dirname "$0")/../../scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  require_tools jalv.gtk3 jackd jack_wait jack_lsp jack-play jack-record xvfb-run xauth sox timeout
  run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$@"
  exit
fi

shift
lv2_folder=$(dirname "$1")
uri=$2

begin_session

# Steady-state RMS level in dBFS of each channel, one line per channel: the silence around the sine
# is cut off, then one second is measured from half a second into it (past the onset's ringing).
channel_levels() {
  sox "$1" -n silence 1 0.01 -60d reverse silence 1 0.01 -60d reverse trim 0.5 1.0 stats 2>&1 \
    | awk '/^RMS lev dB/ { for (i = 5; i <= NF; ++i) print $i }'
}

export LV2_PATH="$lv2_folder"
# Left 440 Hz at -6 dBFS, right 1 kHz at -12 dBFS: a swapped or mixed channel changes the peaks.
# jack-play ends once it has read the whole file into its buffer of 65536 frames (1.4 s), so 2 s of
# silence after the sine let the whole sine out.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 sine 440 sine 1000 remix 1v0.5 2v0.25 pad 0 2

# One try: a server, jalv, and the sine played through jalv while jack-record records its output.
play_the_sine_through_jalv() {
  start_dummy_jack
  start_jalv "$uri" -g
  start_recorder "$work/out.wav"
  local status
  # A player that the server refused played nothing: it starts again, three times at most.
  for _ in 1 2 3; do
    status=0
    JACK_PLAY_CONNECT_TO='fx:audio_in_%d' timeout 120 jack-play -b 65536 "$work/in.wav" > "$work/play.log" 2>&1 || status=$?
    [ "$status" -ne 0 ] && grep -qE "$refused_client" "$work/play.log" && ! is_stopped "$jack_server" || break
    echo "Note: the dummy JACK server refused jack-play; starting it again"
  done
  [ "$status" -ne 124 ] || fail "jack-play did not finish playing the sine into jalv within 120 s"
  [ "$status" -eq 0 ] && ! grep -q "jack_connect() failed" "$work/play.log" \
    || client_failed play.log "jack-play could not play the sine into jalv (exit status $status)"
  # The sine went out before jack-play's last 1.4 s of silence, so the recorder has taken all of it
  # in; it writes what it holds before it stops.
  stop_recorder_after "$work/out.wav" 1
  require_unbroken_audio
}

try_with_fresh_servers 90 play_the_sine_through_jalv
[ -s "$work/out.wav" ] || fail "jack-record wrote nothing"

mapfile -t in_peaks < <(channel_levels "$work/in.wav")
mapfile -t out_peaks < <(channel_levels "$work/out.wav")
[ ${#out_peaks[@]} -eq 2 ] || fail "the recording has ${#out_peaks[@]} channels instead of 2"

for channel in 0 1; do
  if ! awk -v a="${in_peaks[$channel]}" -v b="${out_peaks[$channel]}" -v t="$level_tolerance_db" \
       'BEGIN { d = a - b; if (d < 0) d = -d; exit !(b != "-inf" && d <= t) }'; then
    fail "channel $((channel + 1)) comes out at ${out_peaks[$channel]} dBFS RMS, played at ${in_peaks[$channel]} dBFS RMS"
  fi
done

echo "PASS: jalv passes the sine at ${out_peaks[0]} / ${out_peaks[1]} dBFS RMS (played at ${in_peaks[0]} / ${in_peaks[1]})"
