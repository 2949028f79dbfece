#!/usr/bin/env bash
# Checks that lilv's lv2info finds the built LV2 bundle by URI, with LV2_PATH naming only the build's
# LV2 folder, and lists the plug-in's stereo audio ports and no file as the maker's mailbox.
# Usage: lv2info_check.sh <the .lv2 bundle> <plug-in URI>
set -euo pipefail

folder=$(dirname "$1")
uri=$2
expected_ports=(audio_in_1 audio_in_2 audio_out_1 audio_out_2)

if ! command -v lv2info > /dev/null; then
  echo "SKIP: lv2info is not installed (scripts/install-deps.sh installs lilv-utils)"
  exit 77
fi

status=0
info=$(LV2_PATH="$folder" timeout 30 lv2info "$uri" 2>&1) || status=$?

if [ "$status" -ne 0 ]; then
  echo "FAIL: lv2info did not find $uri in $folder (exit $status)"
  echo "$info"
  exit 1
fi

# The symbols of the ports whose type lines include AudioPort, one per line.
audio_ports=$(awk '
  /^\tPort [0-9]+:/ { if (audio && symbol != "") print symbol; audio = 0; symbol = ""; next }
  /lv2core#AudioPort/ { audio = 1 }
  /^\t\tSymbol:/ { symbol = $2 }
  END { if (audio && symbol != "") print symbol }' <<< "$info")

for port in "${expected_ports[@]}"; do
  if ! grep -qx "$port" <<< "$audio_ports"; then
    echo "FAIL: lv2info lists no audio port '$port'; audio ports found: $(echo $audio_ports)"
    exit 1
  fi
done

# Without a mailbox the description names none; an empty one reads as the description file itself.
if grep -Eq "Author Email: +file:" <<< "$info"; then
  echo "FAIL: lv2info shows a file as the maker's mailbox: $(grep "Author Email" <<< "$info")"
  exit 1
fi

echo "PASS: lv2info finds $uri with audio ports ${expected_ports[*]} and no file for a mailbox"
