#!/usr/bin/env python3
"""Writes resources/FactoryDefault.Q19Preset: the factory Default preset that the plug-in embeds.

The bytes are those of the plug-in's own preset writer: the document on one line after the XML
declaration and one space, in the binary envelope "VC2!", text length (32-bit little-endian), the
UTF-8 text and a NUL byte. Run it from anywhere; it prints the size it wrote (1991 bytes).
"""
from pathlib import Path
import struct

PARAMS = [
    ("bellbtn1", "0"), ("bellbtn2", "0"), ("bypass", "0"), ("classAB", "0.00900"),
    ("dihp", "15"), ("dilp", "20000.0"), ("dualbtn", "0"), ("dualmonobtn", "0"),
    ("gcc", "0"), ("hpbtn", "1"), ("hpfreq", "750"), ("hpgain", "0.216202"),
    ("hshbtn", "1"), ("involmsbtn", "1"), ("isobtn", "0"), ("lpbtn", "1"),
    ("lpfreq", "133"), ("lpgain", "0.216202"), ("lshbtn", "1"), ("mix", "0.00"),
    ("mixms", "0"), ("outvol", "1.000096"), ("outvolms", "1"), ("outvolmsbtn", "1"),
    ("oversample", "0"), ("oversampletype", "1"), ("phase", "0"), ("q19_vk3m_t517hpf", "1"),
    ("qv_q19_evensat_btn", "1"), ("qv_q19_hspeakRev_btn", "0"), ("qv_q19_lspeakRev_btn", "0"),
    ("qv_q19_vslmtr_btn", "0"), ("qv_q19_vslmtr_sldr", "0.0"), ("qv_q19_vslmtrrls_sldr", "30.0"),
    ("revbtn", "0"), ("satorder", "0"), ("sechpbtn", "0"), ("sechpfreq", "5000"),
    ("sechpgain", "-19.0"), ("trim", "1"), ("trimraw", "1"),
]

EXTRAS = [
    ("qv_q19_presetname", "Default"),
    ("qv_q19_presetnote",
     "The start of every new instance, for any source. SATURATION at 1 %, CLASS A on, both bands at "
     "a gentle lift. Raise SATURATION for color, INPUT DRIVE for low-end weight. Click GCC to match "
     "level. Each install replaces it with the factory Default; save your own start point under a new name."),
    ("qv_q19_presettags", "any source, insert, clean, subtle, starting point, light"),
    ("qv_q19_version", "7"),
]


def escape(text: str) -> str:
    return (text.replace("&", "&amp;").replace("\"", "&quot;")
                .replace(">", "&gt;").replace("<", "&lt;"))


def element(tag: str, pairs) -> str:
    return f'<{tag} id="{escape(pairs[0])}" value="{escape(pairs[1])}"/>'


def document() -> str:
    assert [p[0] for p in PARAMS] == sorted(p[0] for p in PARAMS), "PARAMs must be in id order"
    children = "".join(element("PARAM", p) for p in PARAMS) + "".join(element("EXTRA", e) for e in EXTRAS)
    return '<?xml version="1.0" encoding="UTF-8"?> <Q19_Zarith fmt="1">' + children + "</Q19_Zarith>"


def main() -> None:
    text = document().encode("utf-8")
    data = b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"
    target = Path(__file__).resolve().parent.parent / "resources" / "FactoryDefault.Q19Preset"
    target.write_bytes(data)
    print(f"{target}: {len(data)} bytes")


if __name__ == "__main__":
    main()
