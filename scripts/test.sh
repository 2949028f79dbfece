#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in and every test, and runs them all: the unit
# tests and the real-host checks (VST3 and LV2 through JUCE's hosting, lv2info, jalv); then the unit
# tests under AddressSanitizer with UndefinedBehaviorSanitizer (clang, which also builds the preset
# reader's fuzzer and runs it for a bounded time), and under ThreadSanitizer.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${Q19_FUZZ_SECONDS:-60}"

bash "$root/scripts/install-deps.sh"

echo "== Release build and tests"
bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== AddressSanitizer, UndefinedBehaviorSanitizer and the preset reader fuzzer"
CC=clang-14 CXX=clang++-14 bash "$root/scripts/build.sh" "$root/build-asan" \
    -DQ19_SANITIZE=address,undefined -DQ19_BUILD_FUZZERS=ON -- q19_tests q19_preset_fuzzer
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs" --timeout 900 -L unit)
bash "$root/scripts/fuzz-preset-reader.sh" "$fuzz_seconds" "$root/build-asan"

echo "== ThreadSanitizer"
bash "$root/scripts/build.sh" "$root/build-tsan" -DQ19_SANITIZE=thread -- q19_tests
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -j "$jobs" --timeout 900 -L unit)
