#!/usr/bin/env bash
# Checks that describing the LV2 plug-in (juce_lv2_helper loads the plug-in and constructs its
# processor, as every LV2 build does) leaves the user's home untouched: the helper runs on a copy
# of the plug-in with HOME and the XDG folders pointing at an empty folder, which must stay empty.
# Usage: lv2_helper_home_check.sh <juce_lv2_helper> <the LV2 plug-in's .so>
set -euo pipefail

helper=$1
plugin=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/q19_lv2_helper.XXXXXX")
trap 'rm -rf "$work"' EXIT

home="$work/home"
bundle="$work/bundle.lv2"
mkdir -p "$home" "$bundle"
cp "$plugin" "$bundle/"
copy="$bundle/$(basename "$plugin")"

status=0
output=$(cd "$work" && HOME="$home" XDG_CONFIG_HOME="$home" XDG_DOCUMENTS_DIR="$home" \
         timeout 60 "$helper" "$copy" 2>&1) || status=$?

if [ "$status" -ne 0 ]; then
  echo "FAIL: juce_lv2_helper exited with $status"
  echo "$output"
  exit 1
fi

if [ ! -s "$bundle/manifest.ttl" ]; then
  echo "FAIL: juce_lv2_helper wrote no manifest.ttl, so the plug-in was not described"
  exit 1
fi

touched=$(cd "$home" && find . -mindepth 1)

if [ -n "$touched" ]; then
  echo "FAIL: describing the plug-in wrote into the home folder:"
  echo "$touched"
  if grep -q "dconf" <<< "$touched"; then
    echo "(dconf files come from /usr/bin/gsettings, which JUCE runs for its dark-mode probe when the"
    echo " description step creates the editor and with it juce::Desktop)"
  fi
  exit 1
fi

echo "PASS: juce_lv2_helper described the plug-in and left the home folder empty"
