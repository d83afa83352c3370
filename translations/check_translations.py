#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lists every Chinese text of the program that does not go through the translation (T, Tr,
TrFormat or VX_TEXT) and every one that the translation file has no English for; exits 1 when
it lists any. With --list, prints every translatable text, one a line (JSON strings).

Usage: check_translations.py REPO [--list]"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

FOLDERS = ["core", "link", "platform", "widgets", "scope", "outputs", "lua", "maintenance",
           "calibration", "dio", "readouts", "system", "analyzer", "shell", "instrument", "cli"]
HAN = re.compile(r"[\u3000-\u303f\u4e00-\u9fff\uff00-\uffef]")
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
CALL = re.compile(r"\b(?:T|Tr|TrFormat|VX_TEXT)\(\s*((?:%s\s*)+)" % LITERAL)
# A line that says why its Chinese is not shown text (a parser's alias, a stored value).
EXEMPT = "// untranslated"


def strip_comments(text):
    """Blanks comments, keeping every string literal and every line break in place."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            keep = EXEMPT if text[i:j].startswith(EXEMPT) else ""
            out.append(keep + " " * (j - i - len(keep)))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def unescape(literal):
    body = literal[1:-1]
    return re.sub(r'\\(n|t|"|\\|\')', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), body)


def texts_of(path):
    """(translatable texts, literals outside the translation) of one source file."""
    code = strip_comments(open(path, encoding="utf-8").read())
    covered = []
    found = []
    for match in CALL.finditer(code):
        literals = re.findall(LITERAL, match.group(1))
        text = "".join(unescape(l) for l in literals)
        if HAN.search(text):
            found.append(text)
        covered.append((match.start(1), match.end(1)))
    outside = []
    for match in re.finditer(LITERAL, code):
        if not HAN.search(match.group(0)):
            continue
        if any(a <= match.start() < b for a, b in covered):
            continue
        line_start = code.rfind("\n", 0, match.start()) + 1
        line_end = code.find("\n", match.end())
        line = code[line_start:line_end if line_end >= 0 else len(code)]
        if EXEMPT in line or line.lstrip().startswith("#include"):
            continue
        number = code.count("\n", 0, match.start()) + 1
        outside.append("%s:%d: %s" % (path, number, match.group(0)))
    return found, outside


def english_of(ts_path):
    english = {}
    for message in ET.parse(ts_path).getroot().iter("message"):
        translation = message.find("translation")
        if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished"):
            continue
        if translation.text:
            english[message.findtext("source") or ""] = translation.text
    return english


def main():
    repo = sys.argv[1]
    texts = []
    outside = []
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(repo, folder)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    found, left = texts_of(os.path.join(base, name))
                    texts.extend(found)
                    outside.extend(os.path.relpath(l, repo) if False else l for l in left)
    if "--list" in sys.argv:
        for text in sorted(set(texts)):
            print(json.dumps(text, ensure_ascii=False))
        return 0
    english = english_of(os.path.join(repo, "translations", "velmax_en.ts"))
    missing = sorted(set(t for t in texts if t not in english))
    for line in outside:
        print("not through the translation: " + line.replace(repo.rstrip("/") + "/", ""))
    for text in missing:
        print("no English for: " + json.dumps(text, ensure_ascii=False))
    if outside or missing:
        print("%d texts outside the translation, %d without English" % (len(outside), len(missing)))
        return 1
    print("%d texts, every one with its English" % len(set(texts)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
