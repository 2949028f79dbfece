#!/usr/bin/env bash
# The plug-in's own LV2 UI in a real host: runs the built plug-in in jalv.gtk3 under Xvfb with a
# dummy JACK server and its UI shown (no jalv menu, so jalv's window holds the UI alone), finds the
# window with xdotool, and checks that it has the size of a plug-in window and that a screenshot of
# it shows a picture rather than a single colour.
# Usage: jalv_ui_check.sh <the .lv2 bundle> <plug-in URI>
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270       # seconds for the whole run, Xvfb included
readonly screen_width=1600 screen_height=1000
# The plug-in window is never narrower or lower than its smallest size, 290 x 279 pixels.
readonly min_width=290 min_height=279

source "$(dirname "$0")/../../scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  require_tools jalv.gtk3 jackd jack_wait jack_lsp xvfb-run xauth timeout xdotool import identify
  xvfb_screen="${screen_width}x${screen_height}x24" run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$@"
  exit
fi

shift
export LV2_PATH
LV2_PATH=$(dirname "$1")
uri=$2

begin_session

# The UI paints once it is mapped: shoot until the picture has more than one colour.
colours() {
  import -window "$window" "$work/ui.png" 2> /dev/null && identify -format '%k' "$work/ui.png"
}
shows_picture() { [ "$(colours)" -gt 1 ] 2> /dev/null; }
ui_shown_or_stopped() { visible_window '^Q19 Zarith$' > /dev/null || is_stopped "$1"; }

# One try: a server and jalv with the plug-in's UI, checked while they run.
check_the_ui() {
  start_dummy_jack
  start_jalv "$uri" --no-menu

  # jalv names its window after the plug-in.
  wait_for 120 ui_shown_or_stopped "${started[0]}"
  window=$(visible_window '^Q19 Zarith$') || fail "jalv.gtk3 showed no window named 'Q19 Zarith'"
  wait_for 60 shows_picture || fail "the window shows a single colour ($(colours) colour)"

  read -r width height < <(window_size "$window")
  if [ "$width" -lt "$min_width" ] || [ "$height" -lt "$min_height" ] \
     || [ "$width" -gt "$screen_width" ] || [ "$height" -gt "$screen_height" ]; then
    fail "the window is $width x $height, not between $min_width x $min_height and the screen's $screen_width x $screen_height"
  fi

  echo "PASS: jalv.gtk3 shows the plug-in's UI in a $width x $height window of $(colours) colours"
}

try_with_fresh_servers 60 check_the_ui
