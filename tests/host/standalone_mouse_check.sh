#!/usr/bin/env bash
# A person at the Standalone: on a virtual display, xdotool clicks the bypass switch and the Mid
# hot spot, drags the big knob up and types a value into the LOW FREQ knob's value box; the state
# the application saves when it quits must hold every change.
# Usage: standalone_mouse_check.sh <the Standalone executable>
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270 # seconds for the whole run, Xvfb included

source "$(dirname "$0")/../../scripts/lib/headless.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  require_tools xvfb-run xauth timeout xdotool import identify compare python3
  run_in_xvfb "$time_limit" bash "$0" --inside-xvfb "$1"
  exit
fi

begin_session
open_standalone "$2"

# Pixel positions in the plug-in window at its normal size: half the design units. The pointer
# goes to them in the window wherever it stands (see open_standalone).
point_at() { xdotool mousemove --window "$window" "$((left + $1))" "$((top + $2))"; }
click_at() { point_at "$1" "$2"; xdotool click 1; sleep 0.4; }

click_at 16 12     # the bypass switch
click_at 62 449    # the Mid hot spot of the routing switch

# The big knob: press, move up 60 pixels, let go.
point_at 295 460
sleep 0.2
xdotool mousedown 1
for _ in $(seq 12); do xdotool mousemove_relative -- 0 -5; sleep 0.03; done
xdotool mouseup 1
sleep 0.4

# The LOW FREQ knob's value box fades in under the mouse; a click on it, once it shows, opens its
# text editor.
value_box="60x16+$((left + 53))+$((top + 315))"
import -window "$window" -crop "$value_box" +repage "$work/value-box.png"
point_at 83 300
wait_for 60 region_changed_from "$window" "$work/value-box.png" "$value_box" \
  || fail "the LOW FREQ knob's value box did not show under the mouse"
click_at 83 323
xdotool key ctrl+a
xdotool type 500
xdotool key Return
sleep 0.5

# Closing the window quits the application, which saves the plug-in's state.
close_standalone

settings="$XDG_CONFIG_HOME/Q19 Zarith.settings"
[ -f "$settings" ] || settings="$HOME/.config/Q19 Zarith.settings"
[ -f "$settings" ] || fail "the Standalone saved no settings"

# The saved plug-in state: JUCE's base-64 form (the size, a dot, six bits a character from the
# least significant bit on) of an 8-byte header and the state's XML.
python3 - "$settings" << 'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
size, _, chars = re.search(r'name="filterState" val="([^"]+)"', text).group(1).partition(".")
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = 0
for i, c in enumerate(chars):
    bits |= table.index(c) << (6 * i)
state = (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")[8:].decode("utf-8")
values = {m.group(1): float(m.group(2)) for m in re.finditer(r'<PARAM id="([^"]+)" value="([^"]+)"', state)}
baseline = {m.group(1): float(m.group(2)) for m in re.finditer(r'<V id="([^"]+)" v="([^"]+)"', state)}

checks = [
    ("the bypass switch was clicked on", values["bypass"] == 1.0),
    ("the Mid hot spot set the routing switch", values["midside"] == 1.0),
    ("dragging up turned the big knob up", values["classAB"] > baseline.get("classAB", 0.0) + 0.05),
    ("the typed LOW FREQ value arrived", abs(values["lpfreq"] - 500.0) < 0.5),
]
failed = [what for what, ok in checks if not ok]
for what, ok in checks:
    print(("PASS: " if ok else "FAIL: ") + what)
if failed:
    print("saved values:", {k: values[k] for k in ("bypass", "midside", "classAB", "lpfreq")})
    sys.exit(1)
PY
