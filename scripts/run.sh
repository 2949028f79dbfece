#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 and LV2 where Linux hosts look (~/.vst3, ~/.lv2) and starts
# the Standalone application.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DQ19_BUILD_TESTS=OFF -DQ19_SANITIZE= -DQ19_BUILD_FUZZERS=OFF \
    -DQ19_BUILD_BENCHMARKS=OFF -- Q19Zarith_VST3 Q19Zarith_LV2 Q19Zarith_Standalone

artefacts="$root/build/Q19Zarith_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Q19 Zarith.vst3" "$HOME/.lv2/Q19 Zarith.lv2"
cp -r "$artefacts/VST3/Q19 Zarith.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Q19 Zarith.lv2" "$HOME/.lv2/"
echo "Installed the VST3 in $HOME/.vst3 and the LV2 in $HOME/.lv2."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available, so the Standalone application was not started."
  echo "Start it on a desktop with: \"$artefacts/Standalone/Q19 Zarith\""
  exit 0
fi

exec "$artefacts/Standalone/Q19 Zarith"
