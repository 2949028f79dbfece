#!/usr/bin/env bash
# Runs the fuzzers of the stored-document readers for a bounded time each: the preset reader and
# the session-state reader, seeded with honest documents and with documents nested just beyond the
# readers' limit, and mutated with the tokens of JUCE's XML parser.
# Usage: scripts/fuzz.sh [seconds per fuzzer] [build dir]. The build dir must have been configured
# with clang and -DQ19_BUILD_FUZZERS=ON (scripts/test.sh does); the fuzzers are built when missing.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$root/build-fuzz}"
fuzzers=(q19_preset_fuzzer q19_session_fuzzer)

if [ ! -x "$build/fuzz/q19_preset_fuzzer" ] || [ ! -x "$build/fuzz/q19_session_fuzzer" ]; then
  CC=clang-14 CXX=clang++-14 bash "$root/scripts/build.sh" "$build" \
      -DQ19_SANITIZE=address,undefined -DQ19_BUILD_FUZZERS=ON -DQ19_BUILD_TESTS=OFF -- "${fuzzers[@]}"
fi

bash "$root/fuzz/make-seeds.sh" "$build/corpus-preset" "$build/corpus-session"

# A private home: the session reader's processor writes its Default there, never into the real one.
export HOME="$build/fuzz-home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME"

run() {
  "$build/fuzz/$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$3" \
      -dict="$root/fuzz/stored-xml.dict" -print_final_stats=1 "$2"
}
run q19_preset_fuzzer "$build/corpus-preset" 1048577
run q19_session_fuzzer "$build/corpus-session" 65537
