#!/usr/bin/env bash
# End to end in a real LV2 host: runs the built plug-in in jalv.gtk3 under Xvfb with a dummy JACK
# server, plays a stereo sine through it with jack-play, records the output with jack-record and
# checks that each channel's steady-state level comes out as it went in, within what the default
# equaliser bands do to the two tones.
# Usage: jalv_e2e.sh <the .lv2 bundle> <plug-in URI>
# Exit status: 0 pass, 1 fail, 77 skip (a tool is missing).
set -euo pipefail

readonly time_limit=90          # seconds for the whole run, Xvfb included
# The default equaliser bands shape these two tones by under 0.7 dB (440 Hz -0.53 dB, 1 kHz +0.68 dB).
readonly level_tolerance_db=1.0

if [ "${1:-}" != "--inside-xvfb" ]; then
  missing=()
  for tool in jalv.gtk3 jackd jack_wait jack_lsp jack-play jack-record xvfb-run xauth sox timeout; do
    command -v "$tool" > /dev/null || missing+=("$tool")
  done

  if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP: not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
    exit 77
  fi

  # timeout signals its whole process group, so Xvfb and every process started below stop with it;
  # the temporary files of xvfb-run and of the run go into one folder that is removed here.
  run_dir=$(mktemp -d "${TMPDIR:-/tmp}/q19_jalv_e2e.XXXXXX")
  trap 'rm -rf "$run_dir"' EXIT
  status=0
  TMPDIR="$run_dir" timeout -k 5 "$time_limit" xvfb-run -a bash "$0" --inside-xvfb "$@" || status=$?

  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "FAIL: the run did not finish within $time_limit s"
    exit 1
  fi
  exit "$status"
fi

shift
lv2_folder=$(dirname "$1")
uri=$2

work=$(mktemp -d "$TMPDIR/work.XXXXXX")
started=()

# Stops the started processes one at a time, newest first, so that each JACK client leaves while its
# server still runs; then removes what this run's server left in shared memory.
stop_started() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 20); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  rm -f /dev/shm/jack_sem.*_"${JACK_DEFAULT_SERVER:-none}"_*
  rm -rf "$work"
}
trap stop_started EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $1"
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
  done
  exit 1
}

# Starts a command in the background and remembers it for the clean-up (newest first).
start() {
  local log=$1
  shift
  "$@" > "$work/$log" 2>&1 &
  started=("$!" "${started[@]}")
}

# Waits up to the given number of tenths of a second for a condition.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

jalv_ports_exist() { jack_lsp 2> /dev/null | grep -qx "fx:audio_in_1"; }

# True once jalv's ports exist or jalv has exited, whichever comes first.
jalv_ready_or_gone() { jalv_ports_exist || ! kill -0 "$1" 2> /dev/null; }

is_stopped() { ! kill -0 "$1" 2> /dev/null; }

# Steady-state RMS level in dBFS of each channel, one line per channel: the silence around the sine
# is cut off, then one second is measured from half a second into it (past the onset's ringing).
channel_levels() {
  sox "$1" -n silence 1 0.01 -60d reverse silence 1 0.01 -60d reverse trim 0.5 1.0 stats 2>&1 \
    | awk '/^RMS lev dB/ { for (i = 5; i <= NF; ++i) print $i }'
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
       XDG_CACHE_HOME="$work/home/.cache"
export JACK_DEFAULT_SERVER="q19_e2e_$$_$RANDOM" JACK_NO_START_SERVER=1
export LV2_PATH="$lv2_folder"
mkdir -p "$HOME"

# Left 440 Hz at -6 dBFS, right 1 kHz at -12 dBFS: a swapped or mixed channel changes the peaks.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/in.wav" synth 2 sine 440 sine 1000 remix 1v0.5 2v0.25

start jackd.log jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server '$JACK_DEFAULT_SERVER' did not start"

start jalv.log jalv.gtk3 -g --jack-name fx -x "$uri"
wait_for 300 jalv_ready_or_gone "${started[0]}" && jalv_ports_exist \
  || fail "jalv.gtk3 did not run $uri from $lv2_folder"

start record.log jack-record -n 2 -p 'fx:audio_out_%d' -t 4 "$work/out.wav"
recorder=${started[0]}
sleep 0.5
JACK_PLAY_CONNECT_TO='fx:audio_in_%d' timeout 20 jack-play "$work/in.wav" > "$work/play.log" 2>&1 \
  || fail "jack-play could not play the sine into jalv"
wait_for 100 is_stopped "$recorder" || fail "jack-record did not stop after 4 s"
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
