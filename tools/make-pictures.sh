#!/usr/bin/env bash
# Draws the window's pictures into resources/pictures: builds tools/picture-generator in its own
# build folder (build-tools) and runs it. The same sources always give the same bytes.
#     tools/make-pictures.sh [<preview folder>]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$root/build-tools"

bash "$root/scripts/build.sh" "$build_dir" -DQ19_BUILD_TOOLS=ON -DQ19_BUILD_TESTS=OFF -DQ19_BUILD_BENCHMARKS=OFF \
    -DQ19_SANITIZE= -DQ19_BUILD_FUZZERS=OFF -- q19_picture_generator >/dev/null

# The processor reads its settings from the home folder: give it an empty one.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$build_dir/tools/picture-generator/q19_picture_generator" "$root/resources/pictures" "$@"
