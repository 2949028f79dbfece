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
readonly time_limit=240       # seconds for the whole run, Xvfb included: room for a loaded machine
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

  require_tools xvfb-run xauth timeout xdotool import identify compare
  out=$(realpath -m "$1")
  mkdir -p "$(dirname "$out")"
  run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$standalone" "$out" "${2:-}"
  exit
fi

shift
standalone=$1 out=$2 width=$3

begin_session
start_standalone "$standalone"
wait_for 60 window_settled "$window" || fail "the Standalone's window kept changing its size or place"

# The whole window must lie on the screen to be shot whole.
xdotool windowmove "$window" 0 0
wait_for 60 window_is_at_origin "$window" || fail "the Standalone's window did not move to the screen's corner"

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
    has_target_size() { [ "$(window_size "$window")" = "$target_width $target_height" ]; }
    # The plug-in window may keep to its limits instead: then the window settles at another size.
    wait_for 30 has_target_size || true
    wait_for 60 window_settled "$window" || fail "the Standalone's window kept changing its size"
    read -r window_width window_height < <(window_size "$window")
    if [ "$window_width" -ne "$target_width" ] || [ "$window_height" -ne "$target_height" ]; then
      echo "Note: the window is $window_width x $window_height rather than $target_width x $target_height:" \
           "the plug-in window keeps to its limits"
    fi
  fi
fi

wait_for 60 window_picture_settled "$window" || fail "the Standalone's window showed no steady picture"
import -window "$window" "$out" || fail "import could not take the screenshot"
read -r window_width window_height < <(window_size "$window")
echo "Wrote $out: the Standalone window at $window_width x $window_height"
