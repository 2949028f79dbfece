#!/usr/bin/env bash
# Installs what the build needs, builds the plug-in and every test, and runs them all: the unit
# tests and the real-host checks (VST3 and LV2 through JUCE's hosting, lv2info, jalv); then the unit
# tests under AddressSanitizer with UndefinedBehaviorSanitizer (clang, which also builds the fuzzers
# of the stored-document readers and runs them briefly; scripts/fuzz.sh runs them longer), and
# under ThreadSanitizer the tests that start threads. Every build folder is configured with all of
# its options, whatever configured it before, and a run that finds no tests fails.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${Q19_FUZZ_SECONDS:-20}"

# The sanitizer builds need no full optimisation: -O1 with line tables compiles much faster and
# still runs the tests in reasonable time (JUCE adds -O3 to the Release type only).
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DQ19_BUILD_TESTS=ON -DQ19_BUILD_BENCHMARKS=OFF)

run_tests() {
  local build="$1"; shift
  (cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" "$@")
}

# Fails when a build folder holds no tests of a label: a folder configured without them must never
# pass for a tested one.
require_tests() {
  local build="$1" label="$2"
  if (cd "$build" && ctest -N -L "$label" | grep -q "^Total Tests: 0$"); then
    echo "No $label tests were configured in $build." >&2
    exit 1
  fi
}

bash "$root/scripts/install-deps.sh"

echo "== Release build and tests"
bash "$root/scripts/build.sh" "$root/build" -DQ19_BUILD_TESTS=ON -DQ19_SANITIZE= -DQ19_BUILD_FUZZERS=OFF \
    -DQ19_BUILD_BENCHMARKS=OFF
require_tests "$root/build" unit
require_tests "$root/build" host
run_tests "$root/build" --timeout 600

echo "== AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzers"
CC=clang-14 CXX=clang++-14 bash "$root/scripts/build.sh" "$root/build-asan" "${sanitizer_flags[@]}" \
    -DQ19_SANITIZE=address,undefined -DQ19_BUILD_FUZZERS=ON -- q19_tests q19_preset_fuzzer q19_session_fuzzer
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests "$root/build-asan" --timeout 900 -L unit
bash "$root/scripts/fuzz.sh" "$fuzz_seconds" "$root/build-asan"

echo "== ThreadSanitizer"
bash "$root/scripts/build.sh" "$root/build-tsan" "${sanitizer_flags[@]}" -DQ19_SANITIZE=thread \
    -DQ19_BUILD_FUZZERS=OFF -- q19_tests
require_tests "$root/build-tsan" threads
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests "$root/build-tsan" --timeout 900 -L threads
