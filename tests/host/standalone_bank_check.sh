#!/usr/bin/env bash
# A person organising presets in the Standalone: on a virtual display, with a fresh home, the
# keyboard and the pointer save a preset with SAVE AS, rename it with RENAME, make a folder with
# NEW FOLDER and delete the preset to the Trash; afterwards the bank and the Trash on disk must
# show exactly that. A folder copied in from an old archive, whose name is not UTF-8, opens and its
# preset loads without taking the program down. With --home-not-text the home itself is such a
# folder (an old account's "h\xe9me"), and every step must act on its exact bytes.
# Usage: standalone_bank_check.sh <the Standalone executable> [--home-not-text]
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270 # seconds for the whole run, Xvfb included

source "$(dirname "$0")/../../scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  require_tools xvfb-run xauth timeout xdotool import identify compare
  run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$@"
  exit
fi

begin_session
if [ "${3:-}" = --home-not-text ]; then
  export HOME="$work/h"$'\xe9'"me"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$HOME"
fi
open_standalone "$2"

# The folder from the archive: "Café" in Latin-1, with a copy of the Default in it.
bank=$HOME/Documents/Orvane/Q19\ Zarith/Presets
latin="$bank/Caf"$'\xe9'
mkdir "$latin" && cp "$bank/Default.Q19Preset" "$latin/Soft.Q19Preset"

# The pointer goes to a place in the window wherever it stands (see open_standalone).
click_at() { xdotool mousemove --window "$window" "$((left + $1))" "$((top + $2))" click 1; sleep 0.5; }
keys() { xdotool key "$@"; sleep 0.5; }
typed() { xdotool type --delay 30 "$1"; sleep 0.3; }

read -r narrow_width _ < <(window_size "$window")
click_at 300 12                    # the preset bar opens the browser on the bank's top folder

# The browser below the bar grows with the plug-in window, which widens as it opens (X queues the
# click, so a window still busy takes it late, never loses it; a second click would close the
# browser again). Positions measured in a plug-in window 720 pixels wide:
# the six buttons in a row at y 367 (NEW FOLDER at x 71, then every 115 pixels), the folder list's
# rows at x 110 and the preset list's at x 400, both 24 pixels high from y 67. Elsewhere they scale
# with the width, from the browser's top at y 28.
wider_than() { read -r width _ < <(window_size "$window"); [ "$width" -gt "$1" ]; }
wait_for 120 wider_than "$narrow_width" || fail "opening the browser did not widen the window within 120 s"
wait_for 60 window_settled "$window" || fail "the window kept changing after the browser opened"
read -r window_width _ < <(window_size "$window")
plugin_width=$((window_width - 2 * left))
click_browser() { click_at "$(($1 * plugin_width / 720))" "$((28 + ($2 - 28) * plugin_width / 720))"; }
button() { click_browser "$((71 + 115 * $1))" 367; }

# Each step waits until the bank on disk shows it done, so the next one finds the lists it aims at.
trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash
exists() { [ -e "$1" ]; }
gone() { [ ! -e "$1" ]; }
after_step() { wait_for 60 "$2" "$3" || fail "$1"; }

keys ctrl+shift+s                  # SAVE AS, the name field focused
typed "Night Drive"; keys Return
after_step "SAVE AS wrote no Night Drive" exists "$bank/Night Drive.Q19Preset"
button 3                           # RENAME the saved (selected) preset
keys ctrl+a; typed "Night Ride"; keys Return
after_step "RENAME made no Night Ride" exists "$bank/Night Ride.Q19Preset"
button 0                           # NEW FOLDER inside the top folder
typed "Tapes"; keys Return
after_step "NEW FOLDER made no Tapes" exists "$bank/Tapes"
click_browser 110 127              # the top folder again ("All / root", the folder list's third row)
click_browser 400 103              # the preset list's second row: Default first, then Night Ride
keys Delete; keys Return           # confirm moving it to the Trash
after_step "DELETE left Night Ride in the bank" gone "$bank/Night Ride.Q19Preset"
click_browser 110 151              # the archive's folder, the folder list's fourth row ("Caf?")
click_browser 400 79               # its preset, the first row, loads

close_standalone

status=0
check() { if eval "$2"; then echo "PASS: $1"; else echo "FAIL: $1"; status=1; fi; }
check "the preset saved as Night Drive was renamed away" '[ ! -e "$bank/Night Drive.Q19Preset" ]'
check "the renamed preset left the bank for the Trash" '[ ! -e "$bank/Night Ride.Q19Preset" ]'
check "the Trash holds the preset" '[ -f "$trash/files/Night Ride.Q19Preset" ]'
check "the Trash knows where it came from" \
  'grep -qx "Path=$(python3 -c "import os, sys, urllib.parse; print(urllib.parse.quote(os.fsencode(sys.argv[1])))" "$bank/Night Ride.Q19Preset")" "$trash/info/Night Ride.Q19Preset.trashinfo"'
check "the new folder stands in the bank" '[ -d "$bank/Tapes" ]'
check "the startup Default is still there" '[ -f "$bank/Default.Q19Preset" ]'
check "the archive's folder still holds its preset" '[ -f "$latin/Soft.Q19Preset" ]'
[ $status -eq 0 ] || { ls -laR "$bank" "$trash" 2>&1 | head -40; }
exit $status
