#!/usr/bin/env bash
# Takes a screenshot of the plug-in window as the built Standalone shows it, on a virtual display
# with a fresh home, so that no saved settings or presets change what it shows. Builds nothing.
#
# Usage: scripts/screenshot.sh <out.png> [plug-in window width]
#   With a width, the plug-in window is resized to that many pixels wide (its height follows its
#   aspect ratio) before the shot, which works when the window is resizable.
#   Q19_STANDALONE names another Standalone program than
#   build/Q19Zarith_artefacts/Release/Standalone/Q19 Zarith.
# The PNG shows the whole Standalone window: its title bar, the notice that audio input is muted,
# and the plug-in window.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
readonly time_limit=60        # seconds for the whole run, Xvfb included
readonly title='^Q19 Zarith$'
# The Standalone's resizable window has a 4-pixel border on each side of the plug-in window.
readonly side_borders=8

source "$root/scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && ! [[ $2 =~ ^[0-9]+$ ]]; }; then
    echo "usage: scripts/screenshot.sh <out.png> [plug-in window width]" >&2
    exit 2
  fi

  standalone=${Q19_STANDALONE:-$root/build/Q19Zarith_artefacts/Release/Standalone/Q19 Zarith}
  if [ ! -x "$standalone" ]; then
    echo "No Standalone at $standalone: build it first (scripts/build.sh build)" >&2
    exit 1
  fi

  require_tools xvfb-run xauth timeout xdotool import
  out=$(realpath -m "$1")
  mkdir -p "$(dirname "$out")"
  run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$standalone" "$out" "${2:-}"
  exit
fi

shift
standalone=$1 out=$2 width=$3

begin_session
start standalone.log "$standalone"
wait_for 150 visible_window "$title" > /dev/null || fail "the Standalone showed no window named 'Q19 Zarith'"
window=$(visible_window "$title")
sleep 1

# The whole window must lie on the screen to be shot whole.
xdotool windowmove "$window" 0 0

if [ -n "$width" ]; then
  # What the Standalone adds above and below the plug-in window: the title bar, the notice and the
  # borders, from the window's size at opening, when the plug-in window has its aspect of 580:559.
  read -r window_width window_height < <(window_size "$window")
  height_of() { awk -v w="$1" 'BEGIN { printf "%d", w * 559 / 580 + 0.5 }'; }
  decoration_height=$((window_height - $(height_of $((window_width - side_borders)))))

  if [ "$decoration_height" -lt 26 ] || [ "$decoration_height" -gt 120 ]; then
    echo "Note: the plug-in window did not open at its 580:559 aspect ratio (the window is" \
         "$window_width x $window_height), so it is shot at its own size"
  else
    target_width=$((width + side_borders))
    target_height=$(($(height_of "$width") + decoration_height))
    xdotool windowsize "$window" "$target_width" "$target_height"
    sleep 1
    read -r window_width window_height < <(window_size "$window")
    if [ "$window_width" -ne "$target_width" ] || [ "$window_height" -ne "$target_height" ]; then
      echo "Note: the window is $window_width x $window_height rather than $target_width x $target_height:" \
           "the plug-in window keeps to its limits"
    fi
  fi
fi

sleep 1
import -window "$window" "$out" || fail "import could not take the screenshot"
read -r window_width window_height < <(window_size "$window")
echo "Wrote $out: the Standalone window at $window_width x $window_height"
