#!/usr/bin/env bash
# Configures and builds into a build folder: scripts/build.sh <build dir> [cmake options...] [-- targets...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"; shift

cmake_args=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  cmake_args+=("$1"); shift
done

# JUCE stamps __DATE__ into its sources; ccache may ignore that, and a cache outside the clone
# makes repeat builds of a fresh clone fast.
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/q19-ccache}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${cmake_args[@]}"
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build_dir" --target "${targets[@]}"
else
  cmake --build "$build_dir"
fi
