#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes messages.js for the web page: the page's words (the texts marked
N_('...') in page_words.js), the verifier's reasons (those marked N_("...")
in verify.cpp, which the page shows behind "Why?") and the recording
reader's (those of recording_file.cpp, why a file cannot be watched) and
the notes of the page's own program (web_main.cpp) in each
language of po/LINGUAS, from the catalogues compiled by msgfmt, as

    window.tumbrillMessages = {"de": {"Fullscreen": "Vollbild", ...}, ...};

A text a catalogue lacks is left out, and the page shows it in English.

Usage: page_messages.py SOURCE_DIR OUTPUT
"""

import ast
import gettext
import json
import os
import re
import subprocess
import sys
import tempfile

# A JavaScript string in single quotes, or several joined by +; a C++
# string in double quotes, or several side by side.
MARKED = {"'": re.compile(r"N_\(((?:\s*'(?:[^'\\]|\\.)*'\s*\+?)+)\)"),
          '"': re.compile(r'N_\(((?:\s*"(?:[^"\\]|\\.)*"\s*)+)\)')}
PIECE = {"'": re.compile(r"'((?:[^'\\]|\\.)*)'"), '"': re.compile(r'"((?:[^"\\]|\\.)*)"')}


def marked_texts(path, quote):
    """The texts marked N_(...) in a source, in strings of that quote."""
    with open(path, encoding="utf-8") as script:
        source = script.read()
    return ["".join(ast.literal_eval(quote + piece + quote) for piece in PIECE[quote].findall(marked.group(1)))
            for marked in MARKED[quote].finditer(source)]


def main():
    source, output = sys.argv[1], sys.argv[2]
    words = (marked_texts(os.path.join(source, "src", "backends", "web", "page_words.js"), "'")
             + marked_texts(os.path.join(source, "src", "frontend", "verify.cpp"), '"')
             + marked_texts(os.path.join(source, "src", "frontend", "recording_file.cpp"), '"')
             + marked_texts(os.path.join(source, "src", "web_main.cpp"), '"'))
    with open(os.path.join(source, "po", "LINGUAS")) as linguas:
        languages = [line.strip() for line in linguas if line.strip() and not line.startswith("#")]
    messages = {}
    with tempfile.TemporaryDirectory() as scratch:
        for language in languages:
            mo = os.path.join(scratch, language + ".mo")
            subprocess.run(["msgfmt", "-o", mo, os.path.join(source, "po", language + ".po")], check=True)
            with open(mo, "rb") as compiled:
                catalogue = gettext.GNUTranslations(compiled)
            messages[language] = {word: catalogue.gettext(word) for word in words if catalogue.gettext(word) != word}
    with open(output, "w", encoding="utf-8") as script:
        script.write("// The page's words in other languages, made from po/ by tools/page_messages.py.\n")
        script.write("window.tumbrillMessages = " + json.dumps(messages, ensure_ascii=False, sort_keys=True) + ";\n")


if __name__ == "__main__":
    main()
