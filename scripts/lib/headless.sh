# Shell functions for running programs on a virtual X display with a private home: shared by the
# real-host checks in tests/host and by scripts/screenshot.sh. Source this file; it defines
# functions and nothing else. Checks exit 0 on a pass, 1 on a failure and 77 to skip (the code
# CTest reads as a skip).

# Exits 77 naming the tools that are not installed, when any is missing.
require_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null || missing+=("$tool")
  done

  if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP: not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
    exit 77
  fi
}

# Runs a command under Xvfb with a screen of $xvfb_screen (default 1600x1000x24) and returns its
# status, or 1 when it did not finish within the time limit in seconds. timeout signals its whole
# process group, so Xvfb and every process the command started stop with it; the temporary files
# of xvfb-run and of the command go into one folder that is removed when the script ends.
# Usage: run_in_xvfb <seconds> <command> [arguments...]
run_in_xvfb() {
  local seconds=$1 status=0
  shift
  xvfb_run_dir=$(mktemp -d "${TMPDIR:-/tmp}/q19_xvfb.XXXXXX")
  trap 'rm -rf "$xvfb_run_dir"' EXIT
  TMPDIR="$xvfb_run_dir" timeout -k 5 "$seconds" \
    xvfb-run -a -s "-screen 0 ${xvfb_screen:-1600x1000x24}" "$@" || status=$?

  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "FAIL: the run did not finish within $seconds s"
    return 1
  fi
  return "$status"
}

# Begins a session on the display: a work folder (in $work), HOME and the XDG folders inside it,
# and, when the script ends, the clean-up of every process started with start.
begin_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/work.XXXXXX")
  started=()
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
         XDG_CACHE_HOME="$work/home/.cache"
  mkdir -p "$HOME"
  trap stop_started EXIT
  trap 'exit 1' INT TERM
}

# Stops the started processes one at a time, newest first, so that each JACK client leaves while its
# server still runs; then removes what this session's JACK server left in shared memory, and the
# work folder.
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

# Prints the reason and the end of every log of the session, then exits 1.
fail() {
  echo "FAIL: $1"
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
  done
  exit 1
}

# Starts a command in the background with its output in a log of the session, and remembers it for
# the clean-up (newest first, in ${started[0]}).
# Usage: start <log name> <command> [arguments...]
start() {
  local log=$1
  shift
  "$@" > "$work/$log" 2>&1 &
  started=("$!" "${started[@]}")
}

# Waits up to the given number of tenths of a second for a condition.
# Usage: wait_for <tenths> <command> [arguments...]
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

is_stopped() { ! kill -0 "$1" 2> /dev/null; }

# Starts a JACK server with a dummy driver (no sound card) under a name of this session, which JACK
# clients started afterwards use. Servers of sessions running side by side share JACK's registry in
# shared memory, so each session holds a lock from its server's start until its first client runs
# (start_jalv lets go of it).
# The server runs without real-time scheduling, so on a busy machine a client may be late by far
# more than a period: a client timeout of 20 s and periods of 2048 frames (43 ms; jack-record refuses
# longer ones) keep the server from dropping a slow client, as JACK's defaults did under load.
start_dummy_jack() {
  export JACK_DEFAULT_SERVER="q19_$$_$RANDOM" JACK_NO_START_SERVER=1
  exec {jack_start_lock}> "${TMPDIR:-/tmp}/q19-jack-start.lock"
  flock -w 120 "$jack_start_lock" || fail "another session held the JACK start lock for two minutes"
  start jackd.log jackd --no-realtime --timeout 20000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 2048
  jack_wait -w -t 30 > /dev/null 2>&1 || fail "the dummy JACK server '$JACK_DEFAULT_SERVER' did not start"
}

jalv_ports_exist() { jack_lsp 2> /dev/null | grep -qx "fx:audio_in_1"; }

# True once jalv's ports exist or jalv has exited, whichever comes first.
jalv_ready_or_gone() { jalv_ports_exist || is_stopped "$1"; }

# Starts jalv.gtk3 as the JACK client "fx" running the plug-in of the URI (found on $LV2_PATH) with
# the given options, and waits until its ports exist.
# Usage: start_jalv <plug-in URI> [jalv.gtk3 options...]
start_jalv() {
  local uri=$1
  shift
  start jalv.log jalv.gtk3 "$@" --jack-name fx -x "$uri"
  wait_for 900 jalv_ready_or_gone "${started[0]}" && jalv_ports_exist \
    || fail "jalv.gtk3 did not run $uri from $LV2_PATH"
  exec {jack_start_lock}>&-
}

# Prints the id of the first visible window whose name matches the pattern; false when there is none.
visible_window() {
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1)
  [ -n "$id" ] && echo "$id"
}

window_is_at_origin() {
  xdotool getwindowgeometry --shell "$1" | grep -qx 'X=0' \
    && xdotool getwindowgeometry --shell "$1" | grep -qx 'Y=0'
}

# Prints the width and height of a window, separated by a space.
window_size() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print w, h }'
}

# Starts the Standalone program and waits for its window, which it moves to the screen's corner.
# Sets window, and left and top: where the plug-in window (580 x 559 at its normal size) sits in
# it, at the bottom between equal borders.
# Usage: open_standalone <the Standalone executable>
open_standalone() {
  local title='^Q19 Zarith$' window_width window_height
  start standalone.log "$1"
  wait_for 150 visible_window "$title" > /dev/null || fail "the Standalone showed no window named 'Q19 Zarith'"
  window=$(visible_window "$title")
  xdotool windowmove "$window" 0 0
  wait_for 100 window_is_at_origin "$window" || fail "the Standalone's window did not move to the screen's corner"
  read -r window_width window_height < <(window_size "$window")
  left=$(((window_width - 580) / 2))
  top=$((window_height - 559 - left))
}
