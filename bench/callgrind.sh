#!/usr/bin/env bash
# Instructions the plug-in executes for a fixed number of blocks of each setting it is measured
# against the peer chain with (defaults; every stage on, limiting at -12 dB), at 48 kHz, eco 0, 200
# blocks of 512 samples of noise, counted by callgrind around processBlock alone. The count repeats
# exactly for the same binary, so two builds compare without timing noise.
# Usage: bench/callgrind.sh <build dir>   (the build needs -DQ19_BUILD_BENCHMARKS=ON; valgrind comes
# with scripts/install-deps.sh)
set -euo pipefail

build_dir="${1:?usage: bench/callgrind.sh <build dir>}"
bench="$build_dir/bench/q19_bench"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

for setting in 0 1; do
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
    "$bench" --benchmark_filter="^fixedBlocks/$setting/" >/dev/null 2>&1
  instructions="$(sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$out" | head -n 1)"
  name=("defaults" "every stage on, limiting at -12 dB")
  echo "${name[$setting]}, 48 kHz, eco 0, 200 blocks: $instructions instructions"
done
