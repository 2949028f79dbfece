#!/usr/bin/env bash
# Renders the plug-in window into docs/: the window at 100 % and 200 %, the About window and the
# signal-path picture. Builds tools/window-snapshot in build-tools and runs it.
#     tools/make-window-snapshots.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build-tools"

bash "$root/scripts/build.sh" "$build_dir" -DQ19_BUILD_TOOLS=ON -DQ19_BUILD_TESTS=OFF -DQ19_BUILD_BENCHMARKS=OFF \
    -DQ19_SANITIZE= -DQ19_BUILD_FUZZERS=OFF -- q19_window_snapshot >/dev/null
"$build_dir/tools/window-snapshot/q19_window_snapshot" "$root/docs"
