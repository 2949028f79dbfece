#!/usr/bin/env bash
# A person resizing the Standalone on a laptop's display of 1280 x 800 without a window manager:
# xdotool drags the window's bottom-right border and the plug-in window's resize corner far past
# the display's corner, opens and closes the browser twice, and starts the program again. The
# whole window must stay on the display throughout, closing the browser must give back the size
# the window had, and the second start, from a place lower on the display, must open the window on
# the display at the size it closed at.
# Usage: standalone_window_check.sh <the Standalone executable>
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270 # seconds for the whole run, Xvfb included
readonly screen_width=1280 screen_height=800
readonly border=4 # the Standalone's resizable border on each side of the plug-in window

source "$(dirname "$0")/../../scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  require_tools xvfb-run xauth timeout xdotool import identify compare
  xvfb_screen=${screen_width}x${screen_height}x24 run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$1"
  exit
fi

begin_session
status=0
check() { if eval "$2"; then echo "PASS: $1"; else echo "FAIL: $1 ($3)"; status=1; fi; }

# Sets X, Y, WIDTH and HEIGHT of the Standalone's window.
measure() { eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"; }
size() { measure; echo "${WIDTH}x${HEIGHT}"; }
geometry() { measure; echo "${WIDTH}x${HEIGHT} at $X,$Y"; }
on_screen() { measure; [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $screen_width ] && [ $((Y + HEIGHT)) -le $screen_height ]; }

# Starts the Standalone and waits until its window has taken its size and place and shows its
# pictures.
open_window() {
  start_standalone "$1"
  wait_for 60 window_settled "$window" || fail "the window kept changing its size or place as it opened"
  wait_for 60 window_picture_settled "$window" || fail "the window showed no steady picture"
}

geometry_is_not() { [ "$(geometry)" != "$1" ]; }

# Presses at a point, moves 40 steps of the given pixels across and down, lets go, and waits until
# the window has changed and settled.
# Usage: drag <x> <y> <step>
drag() {
  local before
  before=$(geometry)
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool mousedown 1
  for _ in $(seq 40); do xdotool mousemove_relative -- "$3" "$3"; sleep 0.03; done
  xdotool mouseup 1
  wait_for 60 geometry_is_not "$before" || fail "a drag from $1,$2 left the window at $before"
  wait_for 60 window_settled "$window" || fail "the window kept changing after a drag from $1,$2"
}

# The preset name in the bar at (300, 12) of a plug-in window 559 pixels high, scaled to its height
# (the browser widens the window, not the bar). The plug-in window opens 559 pixels high, so the
# rest of the window's height at opening is what the Standalone adds above and below it.
click_preset_name() {
  measure
  local plugin_height=$((HEIGHT - surround_height))
  xdotool mousemove $((X + border + 300 * plugin_height / 559)) $((Y + HEIGHT - border - plugin_height + 12 * plugin_height / 559)) click 1
}
width_is_not() { measure; [ "$WIDTH" -ne "$1" ]; }

open_window "$2"
check "the window opens on the display" on_screen "$(geometry)"
opening_height=$HEIGHT
surround_height=$((HEIGHT - 559))

drag "$((X + WIDTH - 2))" "$((Y + HEIGHT - 2))" 25
check "a drag of the window's bottom-right border stops at the display's edge" on_screen "$(geometry)"
check "the drag made the window larger" '[ "$HEIGHT" -gt $((opening_height + 50)) ]' "$(geometry)"

measure
drag "$((X + WIDTH - 2))" "$((Y + HEIGHT - 2))" -25
measure
drag "$((X + WIDTH - border - 6))" "$((Y + HEIGHT - border - 6))" 25
check "a drag of the plug-in window's resize corner stops at the display's edge" on_screen "$(geometry)"
check "the corner made the window larger" '[ "$HEIGHT" -gt $((opening_height + 50)) ]' "$(geometry)"

# X queues a click, so a window still busy making the pictures of its new size takes it late but
# never loses it: the waits for the browser allow for a machine busy enough to take that long.
before=$(size)
for round in 1 2; do
  measure
  narrow=$WIDTH
  click_preset_name
  wait_for 120 width_is_not "$narrow" || fail "the preset bar did not open the browser within 120 s (round $round)"
  wait_for 60 window_settled "$window" || fail "the window kept moving after the browser opened (round $round)"
  check "the browser opens on the display (round $round)" on_screen "$(geometry)"
  wide=$WIDTH
  click_preset_name
  wait_for 120 width_is_not "$wide" || fail "the preset bar did not close the browser within 120 s (round $round)"
  wait_for 60 window_settled "$window" || fail "the window kept moving after the browser closed (round $round)"
  check "closing the browser gives back the window's size (round $round)" '[ "$(size)" = "$before" ]' \
    "$(geometry), $before before"
done

closed=$(size)
close_standalone

# As if it had been closed on a taller display: JUCE's window places itself on the display by the
# size it has before the plug-in window takes its own.
settings="$XDG_CONFIG_HOME/Q19 Zarith.settings"
[ -f "$settings" ] || fail "the Standalone saved no settings"
sed -i 's/name="windowY" val="[0-9-]*"/name="windowY" val="300"/' "$settings"

open_window "$2"
check "the window opens on the display again" on_screen "$(geometry)"
check "it opens at the size it closed at" '[ "$(size)" = "$closed" ]' "$(geometry), $closed when closed"
exit $status
