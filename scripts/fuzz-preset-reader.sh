#!/usr/bin/env bash
# Runs the preset-reader fuzzer for a bounded time, seeded with the factory Default.
# Usage: scripts/fuzz-preset-reader.sh [seconds] [build dir]. The build dir must have been
# configured with clang and -DQ19_BUILD_FUZZERS=ON (scripts/test.sh does); it is built when missing.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$root/build-fuzz}"

if [ ! -x "$build/fuzz/q19_preset_fuzzer" ]; then
  CC=clang-14 CXX=clang++-14 bash "$root/scripts/build.sh" "$build" \
      -DQ19_SANITIZE=address,undefined -DQ19_BUILD_FUZZERS=ON -DQ19_BUILD_TESTS=OFF -- q19_preset_fuzzer
fi

corpus="$build/preset-corpus"
mkdir -p "$corpus"
cp "$root/resources/FactoryDefault.Q19Preset" "$corpus/"

# A private home: the reader touches no files, but nothing may reach the real one.
export HOME="$build/fuzz-home"
mkdir -p "$HOME"

"$build/fuzz/q19_preset_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len=1048577 -print_final_stats=1 "$corpus"
