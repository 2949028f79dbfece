#!/usr/bin/env bash
# The plug-in window in JUCE's VST3 and LV2 hosts (q19_host_check --window) on a virtual display of
# 1600 x 1000 pixels, where the window may grow to 934 x 900.
# Usage: window_checks.sh <q19_host_check> <the .vst3 bundle> <the .lv2 bundle> <plug-in URI>
# Exit status: 0 pass, 1 fail, 2 not run (a server or the display did not come up), 77 skip (a tool
# is missing).
set -euo pipefail

readonly time_limit=270 # seconds for the whole run, Xvfb included

source "$(dirname "$0")/../../scripts/lib/headless.sh"

require_tools xvfb-run xauth timeout
xvfb_screen=1600x1000x24 run_in_xvfb "$time_limit" "$1" --window "${@:2}"
