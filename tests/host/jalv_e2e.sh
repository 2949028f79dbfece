#!/usr/bin/env bash
# End to end in a real LV2 host: runs the built plug-in in jalv.gtk3 under Xvfb with a dummy JACK
# server, plays a stereo sine through it with jack-play, records the output with jack-record and
# checks that each channel's steady-state level comes out as it went in, within what the default
# equaliser bands do to the two tones.
# Usage: jalv_e2e.sh <the .lv2 bundle> <plug-in URI>
# Exit status: 0 pass, 1 fail, 77 skip (a tool is missing).
set -euo pipefail

readonly time_limit=240         # seconds for the whole run, Xvfb included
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
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 sine 440 sine 1000 remix 1v0.5 2v0.25

start_dummy_jack

start_jalv "$uri" -g

start record.log jack-record -n 2 -p 'fx:audio_out_%d' -t 4 "$work/out.wav"
recorder=${started[0]}
recording() { jack_lsp -c fx:audio_out_2 2> /dev/null | grep -q '^ '; }
wait_for 300 recording || fail "jack-record did not connect to jalv's outputs"
JACK_PLAY_CONNECT_TO='fx:audio_in_%d' timeout 20 jack-play "$work/in.wav" > "$work/play.log" 2>&1 \
  || fail "jack-play could not play the sine into jalv"
wait_for 300 is_stopped "$recorder" || fail "jack-record did not stop 30 s after it began its 4 s"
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
