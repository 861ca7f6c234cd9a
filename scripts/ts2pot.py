#!/usr/bin/env python3
"""Turns a Qt .ts file made by lupdate into a gettext template (or a new, empty catalogue).

Our catalogues key a translation by (msgctxt, msgid): msgid is the Spanish source text and msgctxt
is tr()'s disambiguation. Qt's context (the class name) is deliberately left out, so a text used by
several classes is translated once; lconvert would put the class name into msgctxt instead.

usage: ts2pot.py TS OUT ROOT [--language CODE]
  ROOT: the folder that the "#:" references are written relative to.
  --language: write a catalogue for CODE with its header instead of a template.
"""
import argparse
import os
import sys
import time
import xml.etree.ElementTree as ET

TEAMS = {"en": "English", "ca": "Catalan", "es": "Spanish"}

PLURAL_FORMS = {
    # Spanish, English and Catalan: one form for 1, one for every other count.
    "en": "nplurals=2; plural=(n != 1);",
    "ca": "nplurals=2; plural=(n != 1);",
    "es": "nplurals=2; plural=(n != 1);",
}


def po_string(text):
    """The text as one or more PO string lines, split after each line feed as gettext does."""
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            out.append("\\%03o" % ord(ch))
        else:
            out.append(ch)
    escaped = "".join(out)
    pieces = escaped.split("\\n")
    lines = [p + "\\n" for p in pieces[:-1]] + ([pieces[-1]] if pieces[-1] else [])
    if len(lines) <= 1:
        return ['"%s"' % escaped]
    return ['""'] + ['"%s"' % line for line in lines]


def keyword(name, text):
    lines = po_string(text)
    return ["%s %s" % (name, lines[0])] + lines[1:]


def read_ts(path, root):
    """Messages in order of first appearance: key -> dict(source, comment, numerus, refs, notes)."""
    messages = {}
    base = os.path.dirname(os.path.abspath(path))
    for context in ET.parse(path).getroot().iter("context"):
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is not None and translation.get("type") in ("vanished", "obsolete"):
                continue
            source = message.findtext("source") or ""
            if not source:
                continue
            comment = message.findtext("comment") or ""
            key = (comment, source)
            entry = messages.setdefault(
                key, {"source": source, "comment": comment, "numerus": False, "refs": [], "notes": []})
            entry["numerus"] = entry["numerus"] or message.get("numerus") == "yes"
            for loc in message.iter("location"):
                name = loc.get("filename")
                if not name:
                    continue
                rel = os.path.relpath(os.path.normpath(os.path.join(base, name)), root)
                ref = rel + (":" + loc.get("line") if loc.get("line") else "")
                if ref not in entry["refs"]:
                    entry["refs"].append(ref)
            note = message.findtext("extracomment")
            if note and note not in entry["notes"]:
                entry["notes"].append(note)
    return messages


def header(language):
    fields = [
        "Project-Id-Version: Sorvane\\n",
        "MIME-Version: 1.0\\n",
        "Content-Type: text/plain; charset=UTF-8\\n",
        "Content-Transfer-Encoding: 8bit\\n",
        "X-Source-Language: es\\n",
    ]
    if language:
        fields.insert(1, "Language: %s\\n" % language)
        fields.insert(2, "Language-Team: %s\\n" % TEAMS.get(language, language))
        fields.insert(3, "Last-Translator: Tervalon\\n")
        fields.insert(4, "PO-Revision-Date: %s\\n" % time.strftime("%Y-%m-%d %H:%M%z"))
        fields.append("Plural-Forms: %s\\n" % PLURAL_FORMS.get(language, "nplurals=2; plural=(n != 1);"))
    lines = ['msgid ""', 'msgstr ""'] + ['"%s"' % f for f in fields]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ts")
    parser.add_argument("out")
    parser.add_argument("root")
    parser.add_argument("--language")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    out = header(args.language)
    for entry in read_ts(args.ts, root).values():
        out.append("")
        out += ["#. " + n.replace("\n", "\n#. ") for n in entry["notes"]]
        if entry["refs"]:
            out.append("#: " + " ".join(entry["refs"]))
        if "%" in entry["source"]:
            out.append("#, qt-format")
        if entry["comment"]:
            out += keyword("msgctxt", entry["comment"])
        out += keyword("msgid", entry["source"])
        if entry["numerus"]:
            out += keyword("msgid_plural", entry["source"])
            out += ['msgstr[0] ""', 'msgstr[1] ""']
        else:
            out.append('msgstr ""')
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
