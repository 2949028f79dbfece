#!/usr/bin/env bash
# Fails when a source includes a folder above its own layer, or a layer includes a JUCE module it
# must not. Prints each offending include as "file: include".
#
#   tools/check-layers.sh [source folder, default: src]
#
# Layers, lowest first; each folder may include only its own and lower ones. The DSP families are
# layered the same way inside src/dsp. The processor's createEditor include of the window is the
# one edge allowed upwards.
set -euo pipefail

src="${1:-$(dirname "$0")/../src}"
cd "$src"

layers=(vocabulary dsp presetbank processor gui-shared browser editor)
dsp_families=(core filters oversampling metering dynamics colour drift engine)
allowed_upward="processor/PluginProcessor.cpp editor/PluginEditor.h"

# The JUCE modules a folder may include; a folder not named here may include any.
declare -A modules=(
  [vocabulary]="juce_core"
  [presetbank]="juce_core juce_data_structures juce_events"
  [dsp]="juce_core juce_events juce_audio_basics juce_audio_processors juce_dsp"
)

rank_of() # <name> <list...>: the position of name in the list, or nothing
{
  local name="$1" i=0; shift
  for entry in "$@"; do
    [ "$entry" = "$name" ] && { echo "$i"; return; }
    i=$((i + 1))
  done
}

failures=0
fail() { echo "$1: $2"; failures=$((failures + 1)); }

while IFS= read -r -d '' file; do
  file="${file#./}"
  folder="${file%%/*}"
  own="$(rank_of "$folder" "${layers[@]}")"
  [ -n "$own" ] || { fail "$file" "stands in no layer"; continue; }

  while IFS= read -r included; do
    target="${included%%/*}"
    rank="$(rank_of "$target" "${layers[@]}")"
    [ -n "$rank" ] || continue
    if [ "$rank" -gt "$own" ] && [ "$file $included" != "$allowed_upward" ]; then
      fail "$file" "$included"
    elif [ "$folder" = dsp ] && [ "$target" = dsp ]; then
      family="$(echo "$file" | cut -d/ -f2)"
      other="$(echo "$included" | cut -d/ -f2)"
      [ "$(rank_of "$other" "${dsp_families[@]}")" -le "$(rank_of "$family" "${dsp_families[@]}")" ] \
        || fail "$file" "$included"
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")

  allowed="${modules[$folder]:-}"
  [ -n "$allowed" ] || continue
  while IFS= read -r module; do
    [[ " $allowed " == *" $module "* ]] || fail "$file" "<$module>"
  done < <(sed -n 's/^#include <\(juce_[a-z_]*\)\/.*/\1/p' "$file")
done < <(find . -name '*.h' -print0 -o -name '*.cpp' -print0)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) cross a layer upwards"
  exit 1
fi
echo "Every include stays within its layer or below"
