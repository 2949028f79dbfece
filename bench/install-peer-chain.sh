#!/usr/bin/env bash
# Installs the open plug-ins that q19_bench measures the engine against (x42 fil4, calf Saturator and
# TapeSimulator, the LSP limiter): Debian's LV2 packages. Only the benchmarks need them.
set -euo pipefail

packages=(x42-plugins calf-plugins lsp-plugins-lv2)
if dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -qv "install ok installed" \
   || [ "$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | wc -l)" -ne ${#packages[@]} ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi
