#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns a translation file into the table core/language.cpp includes: one {"source",
"translation"} line per finished message, sorted by the source's UTF-8 bytes.

Usage: ts_to_table.py velmax_en.ts english_texts.inc"""
import sys
import xml.etree.ElementTree as ET


def c_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20:
            out.append("\\%03o" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main():
    source, target = sys.argv[1], sys.argv[2]
    pairs = {}
    for message in ET.parse(source).getroot().iter("message"):
        text = message.findtext("source") or ""
        translation = message.find("translation")
        if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished"):
            continue
        if translation.text:
            pairs[text] = translation.text
    lines = ["// Generated from %s by ts_to_table.py; do not edit." % source.split("/")[-1]]
    for text in sorted(pairs, key=lambda s: s.encode("utf-8")):
        lines.append("    {%s, %s}," % (c_string(text), c_string(pairs[text])))
    content = "\n".join(lines) + "\n"
    try:
        with open(target, encoding="utf-8") as existing:
            if existing.read() == content:
                return
    except OSError:
        pass
    with open(target, "w", encoding="utf-8") as out:
        out.write(content)


if __name__ == "__main__":
    main()
