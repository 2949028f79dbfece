#!/usr/bin/env bash
# Writes the fuzzers' starting corpora: a preset corpus and a session-chunk corpus, each with honest
# documents and documents nested just beyond the readers' limit in every way the parser opens an
# element. Usage: fuzz/make-seeds.sh <preset corpus dir> <session corpus dir>
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
presets="$1"
sessions="$2"
mkdir -p "$presets" "$sessions"

# The binary envelope with the length field at its largest: the whole rest of the file is the text,
# so mutations that change the text's length keep it an envelope.
envelope() { printf 'VC2!\xff\xff\xff\x7f%s\0' "$1"; }

repeat() { local text="" i; for ((i = 0; i < $2; ++i)); do text+="$1"; done; printf '%s' "$text"; }

header='<?xml version="1.0" encoding="UTF-8"?> '
preset="${header}<Q19_Zarith fmt=\"1\"><PARAM id=\"mix\" value=\"0.50\"/><PARAM id=\"midside\" value=\"2\"/><EXTRA id=\"qv_q19_presetname\" value=\"Seed\"/><EXTRA id=\"qv_q19_presetnote\" value=\"A &amp; B &lt;note&gt;\"/><EXTRA id=\"qv_q19_presettags\" value=\"warm, bus\"/><EXTRA id=\"qv_q19_version\" value=\"7\"/></Q19_Zarith>"
chunk=$'<?xml version="1.0" encoding="UTF-8"?>\r\n<Q19_Zarith qv_q19_width="900" q19_loadedname="Seed" q19_loadedpath="Pads/Seed.Q19Preset" q19_loadedmtime="1700000000123" q19fmt="1" qv_q19_version="7" qv_q19_versioncode="459010" q19_eco="1">\r\n  <PARAM id="mix" value="0.5"/>\r\n  <PARAM id="qv_q19_vslmtrrls_sldr" value="31.4159265"/>\r\n  <VERSION id="ver" value="7.1.2"/>\r\n  <PresetBaseline>\r\n    <V id="mix" v="0.25"/>\r\n  </PresetBaseline>\r\n</Q19_Zarith>\r\n'

cp "$root/resources/FactoryDefault.Q19Preset" "$presets/factory-default"
envelope "$preset" > "$presets/honest"
envelope "$chunk" > "$sessions/honest"

# Documents nested 65 deep, one level beyond the limit, and a few traps of the parser.
nestings=('<a>' '<_>' '<1>' '<.>' '< a>' $'<\xc3\xa9>' "<a b='/>'>" '<a>/>')
for i in "${!nestings[@]}"; do
  body="$(repeat "${nestings[$i]}" 64)"
  envelope "${header}<Q19_Zarith fmt=\"1\">${body}" > "$presets/nested-$i"
  envelope "${header}<Q19_Zarith>${body}" > "$sessions/nested-$i"
done
envelope "${header}<Q19_Zarith>&$(repeat '<a>' 64);</Q19_Zarith>" > "$presets/nested-reference"
envelope "${header}<Q19_Zarith>&$(repeat '<a>' 64);</Q19_Zarith>" > "$sessions/nested-reference"
envelope "${header}<Q19_Zarith><a>&#x" > "$presets/trap-reference"
envelope "${header}<Q19_Zarith><?pi?>text</Q19_Zarith>" > "$sessions/trap-instruction"
