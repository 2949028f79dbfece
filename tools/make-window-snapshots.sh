#!/usr/bin/env bash
# Renders the plug-in window into docs/: the window at 100 % and 200 %, the About window and the
# signal-path picture. Builds tools/window-snapshot in build-tools and runs it.
#     tools/make-window-snapshots.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build-tools"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/q19-ccache}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQ19_BUILD_TOOLS=ON -DQ19_BUILD_TESTS=OFF -DQ19_BUILD_BENCHMARKS=OFF -DQ19_SANITIZE= >/dev/null
cmake --build "$build_dir" --target q19_window_snapshot -j4
"$build_dir/tools/window-snapshot/q19_window_snapshot" "$root/docs"
