#!/usr/bin/env bash
# Instructions the plug-in executes for a fixed number of blocks with every stage on (48 kHz, eco 0,
# 200 blocks of 512 samples), counted by callgrind around processBlock alone. The count repeats
# exactly for the same binary, so two builds compare without timing noise.
# Usage: bench/callgrind.sh <build dir>   (the build needs -DQ19_BUILD_BENCHMARKS=ON; valgrind comes
# with scripts/install-deps.sh)
set -euo pipefail

build_dir="${1:?usage: bench/callgrind.sh <build dir>}"
bench="$build_dir/bench/q19_bench"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT

valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
  "$bench" --benchmark_filter='^everyStageOnFixedBlocks' >/dev/null 2>&1

instructions="$(sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$out" | head -n 1)"
echo "every stage on, 48 kHz, eco 0, 200 blocks: $instructions instructions"
