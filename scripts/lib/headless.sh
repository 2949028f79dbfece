# Shell functions for running programs on a virtual X display with a private home: shared by the
# real-host checks in tests/host and by scripts/screenshot.sh. Source this file; it defines
# functions and nothing else. Checks exit 0 on a pass, 1 on a failure, 2 when a server, client or
# display they need did not come up (nothing was checked: "NOT RUN") and 77 to skip (the code CTest
# reads as a skip).
#
# A busy machine makes every start and every step slow, so nothing here waits for a fixed time:
# each wait is for the condition the next step needs, bounded by a deadline that only a hang
# reaches and never by more than the time the run has left.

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
# status, 1 when it did not finish within the time limit in seconds, or 2 when the display did not
# come up. The command learns when the limit falls ($Q19_RUN_ENDS, in seconds since the epoch), so
# that its waits end before it and say what they waited for. timeout signals its whole process
# group, so Xvfb and every process the command started stop with it; the temporary files of
# xvfb-run and of the command go into one folder that is removed when the script ends.
# Usage: run_in_xvfb <seconds> <command> [arguments...]
run_in_xvfb() {
  local seconds=$1 status=0
  shift
  xvfb_run_dir=$(mktemp -d "${TMPDIR:-/tmp}/q19_xvfb.XXXXXX")
  trap 'rm -rf "$xvfb_run_dir"' EXIT
  export Q19_RUN_ENDS=$(($(date +%s) + seconds))
  # xvfb-run starts the command once Xvfb accepts connections; the command's first act marks that.
  TMPDIR="$xvfb_run_dir" timeout -k 5 "$seconds" \
    xvfb-run -a -e "$xvfb_run_dir/xvfb.log" -s "-screen 0 ${xvfb_screen:-1600x1000x24}" \
      sh -c ': > "$0" && exec "$@"' "$xvfb_run_dir/display-up" "$@" || status=$?

  if [ ! -e "$xvfb_run_dir/display-up" ]; then
    echo "NOT RUN: the virtual display did not come up (xvfb-run ended with status $status)"
    tail -n 20 "$xvfb_run_dir/xvfb.log"
    return 2
  fi
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "FAIL: the run did not finish within $seconds s"
    return 1
  fi
  return "$status"
}

# Seconds until the run's time limit, less what its report and clean-up take.
seconds_left() {
  echo $((${Q19_RUN_ENDS:-$(($(date +%s) + 3600))} - 20 - $(date +%s)))
}

# Waits until a command succeeds, for at most the given seconds and never past the run's time limit.
# Usage: wait_for <seconds> <command> [arguments...]
wait_for() {
  local ends=$(($(date +%s) + $1)) run_ends=$(($(date +%s) + $(seconds_left)))
  shift
  [ "$run_ends" -lt "$ends" ] && ends=$run_ends
  until "$@"; do
    [ "$(date +%s)" -lt "$ends" ] || return 1
    sleep 0.1
  done
}

# Begins a session on the display: a work folder (in $work), HOME and the XDG folders inside it,
# and, when the script ends, the clean-up of every process started with start.
begin_session() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/work.XXXXXX")
  started=()
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
         XDG_CACHE_HOME="$work/home/.cache"
  mkdir -p "$HOME"
  trap end_session EXIT
  trap 'exit 1' INT TERM
}

end_session() {
  stop_started
  rm -rf "$work"
}

# Stops the started processes one at a time, newest first, so that each JACK client leaves while its
# server still runs; then removes what this session's JACK server left in shared memory.
stop_started() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 20); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  started=()
  rm -f /dev/shm/jack_sem.*_"${JACK_DEFAULT_SERVER:-none}"_*
}

# Prints the end of every log of the session.
print_logs() {
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
  done
}

# Prints the reason and the end of every log of the session, then exits 1.
fail() {
  echo "FAIL: $1"
  print_logs
  exit 1
}

# Ends the run, or the try (see try_with_fresh_servers), in which a server or a client did not come
# up, or the machine's load kept one from doing its part, with the reason: status 2.
not_up() {
  if [ -n "${try_number:-}" ]; then
    echo "$1" > "$work/not-up"
    echo "Note: try $try_number: $1"
  else
    echo "NOT RUN: $1"
  fi
  print_logs
  exit 2
}

# Runs a function as one try in a subshell of its own, whose started processes stop when it ends.
# When the try ends with not_up, the function runs again with fresh servers (the try's logs
# cleared) while the run has the given seconds left for a try, five tries at most; then the run
# ends "NOT RUN" with status 2, naming the reason. Otherwise returns the status of the try.
# Usage: try_with_fresh_servers <seconds a try needs> <function> [arguments...]
try_with_fresh_servers() {
  local needs=$1 try_number=1 status
  shift
  while :; do
    rm -f "$work"/*.log "$work/not-up"
    set +e
    (
      set -e
      started=()
      trap stop_started EXIT
      "$@"
    )
    status=$?
    set -e
    [ "$status" -ne 0 ] && [ -e "$work/not-up" ] || return "$status"
    if [ "$try_number" -ge 5 ] || [ "$(seconds_left)" -lt "$needs" ]; then
      echo "NOT RUN: $(cat "$work/not-up") (in $try_number tries)"
      exit 2
    fi
    try_number=$((try_number + 1))
  done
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

is_stopped() { ! kill -0 "$1" 2> /dev/null; }

# True while the session's JACK server takes in a client. Each question is a client of its own.
jack_answers() { [ "$(jack_wait -c 2> /dev/null)" = running ]; }

jack_answers_or_stopped() { jack_answers || is_stopped "$1"; }

# Starts a JACK server with a dummy driver (no sound card) under a name of this try, which JACK
# clients started afterwards use, and waits until it takes in a client. Servers of sessions running
# side by side share JACK's registry in shared memory, so each session holds a lock from its
# server's start until its first client runs (start_jalv lets go of it). Sets jack_server.
# The server runs without real-time scheduling, so on a busy machine a client may be late by far
# more than a period. In synchronous mode each cycle waits for every client to finish, up to a
# client timeout of 20 s, so a late client makes the audio late rather than broken (a server that
# goes on without it leaves gaps and reports the client as not finished). Periods of 2048 frames
# (jack-record refuses longer ones) keep the cycles few.
start_dummy_jack() {
  export JACK_DEFAULT_SERVER="q19_$$_${BASHPID}_$RANDOM" JACK_NO_START_SERVER=1
  exec {jack_start_lock}> "${TMPDIR:-/tmp}/q19-jack-start.lock"
  flock -w 120 "$jack_start_lock" || not_up "another session held the JACK start lock for two minutes"
  start jackd.log jackd --no-realtime --sync --timeout 20000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 2048
  jack_server=${started[0]}
  wait_for 60 jack_answers_or_stopped "$jack_server"
  jack_answers || not_up "the dummy JACK server '$JACK_DEFAULT_SERVER' did not come up ($(is_stopped "$jack_server" \
    && echo "it stopped" || echo "it took in no client within 60 s"))"
}

# A server opening a client waits 5 s for its driver's next cycle, and refuses the client when the
# cycle has not come: a busy machine can hold a cycle back that long.
readonly refused_client='Cannot open .* client|jack_client_open\(\) failed|Failed to connect to audio system'

# What kept a JACK client from running when the server or the machine's load did: the server
# stopped, refused the client, or let its cycles stall. Prints nothing when the client is to blame.
# Usage: jack_refusal <client's log>
jack_refusal() {
  if is_stopped "$jack_server"; then
    echo "the dummy JACK server '$JACK_DEFAULT_SERVER' stopped"
  elif grep -qE "$refused_client" "$work/$1"; then
    echo "the dummy JACK server refused a client: $(grep -m 1 -E "$refused_client" "$work/$1")"
  elif grep -qE "Driver is not running|Cannot create new client" "$work/jackd.log"; then
    echo "the dummy JACK server's cycles stalled: $(grep -m 1 -E "Driver is not running" "$work/jackd.log")"
  fi
}

# Ends the try when the server or the load kept a JACK client from doing its part, else fails the
# check.
# Usage: client_failed <client's log> <reason>
client_failed() {
  local refusal
  refusal=$(jack_refusal "$1")
  [ -z "$refusal" ] || not_up "$refusal"
  fail "$2"
}

# Starts a JACK client and waits until it is ready. A client that the server refused is started
# again while the server runs, three times at most; a client that crashed fails the check; else
# the server or the load ends the try with not_up, or the client is to blame (see client_failed).
# Usage: start_jack_client <log name> <what it must do> <ready condition> <command> [arguments...]
start_jack_client() {
  local log=$1 task=$2 ready=$3 client status
  shift 3
  for _ in 1 2 3; do
    start "$log" "$@"
    client=${started[0]}
    wait_for 60 client_ready_or_stopped "$ready" "$client"
    ! "$ready" || return 0
    status=0
    if is_stopped "$client"; then
      wait "$client" || status=$?
    fi
    [ "$status" -le 128 ] || fail "$task: it crashed (signal $((status - 128)))"
    kill "$client" 2> /dev/null || true
    grep -qE "$refused_client" "$work/$log" && ! is_stopped "$jack_server" || break
    echo "Note: the dummy JACK server refused a client ($(grep -m 1 -E "$refused_client" "$work/$log")); starting it again"
  done
  client_failed "$log" "$task"
}

client_ready_or_stopped() { "$1" || is_stopped "$2"; }

# True once the JACK client "fx" has its ports.
jalv_ports_exist() { jack_lsp 2> /dev/null | grep -qx "fx:audio_in_1"; }

# Starts jalv.gtk3 as the JACK client "fx" running the plug-in of the URI (found on $LV2_PATH) with
# the given options, and waits until its ports exist.
# Usage: start_jalv <plug-in URI> [jalv.gtk3 options...]
start_jalv() {
  local uri=$1
  shift
  start_jack_client jalv.log "jalv.gtk3 did not run $uri from $LV2_PATH" jalv_ports_exist \
    jalv.gtk3 "$@" --jack-name fx -x "$uri"
  exec {jack_start_lock}>&-
}

# True once a JACK port of the session is connected to another.
is_connected() { jack_lsp -c "$1" 2> /dev/null | grep -q '^ '; }

recorder_is_connected() { is_connected fx:audio_out_1 && is_connected fx:audio_out_2; }

# The frames that jack-record may have recorded but not yet written: its buffer.
readonly recorder_buffer_frames=65536

# Starts jack-record recording the outputs of the JACK client "fx" into a file (stereo, 32-bit float
# at 48 kHz) and waits until it is connected to them. Sets recorder.
# Usage: start_recorder <file>
start_recorder() {
  start_jack_client record.log "jack-record did not connect to jalv's outputs" recorder_is_connected \
    jack-record -b "$recorder_buffer_frames" -n 2 -p 'fx:audio_out_%d' "$1"
  recorder=${started[0]}
}
file_has_grown_past() { [ "$(stat -c %s "$1")" -ge "$2" ]; }

# Lets jack-record write the given whole seconds beyond all it had recorded so far (its buffer
# included), then stops it.
# Usage: stop_recorder_after <file> <seconds>
stop_recorder_after() {
  local ends=$(($(stat -c %s "$1") + (recorder_buffer_frames + $2 * 48000) * 2 * 4))
  wait_for 120 file_has_grown_past "$1" "$ends" || fail "jack-record stopped writing at $(stat -c %s "$1") bytes"
  kill "$recorder"
  wait_for 60 is_stopped "$recorder" || fail "jack-record did not stop when asked"
}

# Ends the try when the audio has gaps that no plug-in made: jack-play's reading or jack-record's
# writing fell behind the server, or the server went on without a late client.
require_unbroken_audio() {
  ! grep -q "ringbuffer empty" "$work/play.log" || not_up "jack-play's disk reads fell behind the server"
  ! grep -q "overflow" "$work/record.log" || not_up "jack-record's disk writes fell behind the server"
  ! grep -q "not finished" "$work/jackd.log" || not_up "the dummy JACK server went on without a late client"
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

# Prints a window's size and place: "<width>x<height> at <x>,<y>".
window_geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '{ v[$1] = $2 } END { print v["WIDTH"] "x" v["HEIGHT"] " at " v["X"] "," v["Y"] }'
}

# True once a window has kept its size and place for half a second: a window that changes its size
# may move after it, and a click aimed before that would miss.
window_settled() {
  local first
  first=$(window_geometry "$1")
  sleep 0.5
  [ "$(window_geometry "$1")" = "$first" ]
}

# True once a part of a window looks different from the picture given, and the same in two shots
# half a second apart: what the window shows there has changed and stopped changing.
# Usage: region_changed_from <window> <picture> <width>x<height>+<x>+<y>
region_changed_from() {
  local shot=$work/region-now.png status=0
  import -window "$1" -crop "$3" +repage "$shot" 2> /dev/null || return 1
  compare -metric AE "$2" "$shot" null: 2> /dev/null || status=$?
  [ "$status" -eq 1 ] || return 1
  sleep 0.5
  import -window "$1" -crop "$3" +repage "$work/region-again.png" 2> /dev/null \
    && compare -metric AE "$shot" "$work/region-again.png" null: 2> /dev/null
}

# True once a window shows a picture of more than one colour that stays the same for half a second:
# it has made its pictures and painted them.
window_picture_settled() {
  local colours
  import -window "$1" "$work/picture.png" 2> /dev/null || return 1
  colours=$(identify -format '%k' "$work/picture.png" 2> /dev/null) && [ "${colours:-1}" -gt 1 ] || return 1
  sleep 0.5
  import -window "$1" "$work/picture-again.png" 2> /dev/null \
    && compare -metric AE "$work/picture.png" "$work/picture-again.png" null: 2> /dev/null
}

window_shown_or_stopped() { visible_window "$1" > /dev/null || is_stopped "$2"; }

# Starts the Standalone program and waits for its window: sets window to its id.
# Usage: start_standalone <the Standalone executable>
start_standalone() {
  start standalone.log "$1"
  wait_for 120 window_shown_or_stopped '^Q19 Zarith$' "${started[0]}"
  window=$(visible_window '^Q19 Zarith$') || fail "the Standalone showed no window named 'Q19 Zarith'$(is_stopped \
    "${started[0]}" && echo " (it stopped)" || echo " within 120 s")"
}

# Closes the Standalone's window with Alt+F4, as a person does, and waits until the program has quit
# (it saves its state as it quits). A failure says whether the window took the close at all.
close_standalone() {
  xdotool key --window "$window" alt+F4
  wait_for 120 is_stopped "${started[0]}" || fail "the Standalone did not quit within 120 s of Alt+F4 \
($(visible_window '^Q19 Zarith$' > /dev/null && echo "its window is still open" || echo "its window has gone"))"
}

# Starts the Standalone program and waits for its window, which it moves to the screen's corner,
# until it shows its pictures. Sets window, and left and top: where the plug-in window (580 x 559 at
# its normal size) sits in it, at the bottom between equal borders. A program still busy may yet
# set its window's place from before the move (seen under load: the window back where it opened),
# so the pointer is aimed within the window (xdotool mousemove --window), never at the screen.
# Usage: open_standalone <the Standalone executable>
open_standalone() {
  local window_width window_height
  start_standalone "$1"
  wait_for 60 window_settled "$window" || fail "the Standalone's window kept changing its size or place"
  xdotool windowmove "$window" 0 0
  wait_for 60 window_is_at_origin "$window" || fail "the Standalone's window did not move to the screen's corner"
  wait_for 60 window_picture_settled "$window" || fail "the Standalone's window showed no steady picture"
  read -r window_width window_height < <(window_size "$window")
  left=$(((window_width - 580) / 2))
  top=$((window_height - 559 - left))
}
