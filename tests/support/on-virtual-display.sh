#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own, for the suites that need a real window
# system: on-virtual-display.sh <program> [arguments...]. Exits as the program does, 2 ("NOT RUN")
# when the display did not come up and 77 (a skip) when Xvfb is not installed.
set -euo pipefail

source "$(dirname "$0")/../../scripts/lib/headless.sh"

require_tools xvfb-run xauth timeout
run_in_xvfb 270 "$@"
