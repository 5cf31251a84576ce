#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's messages in every language of po/LINGUAS.

The catalogues: the messages are extracted from the sources afresh, so a
message marked in the code and in no catalogue is named too; each language
has every message translated and none fuzzy (named when not), msgfmt --check
passes, each translation keeps the parts ({1}, {2}, ...) of its message,
none leaves --help's FILE, WORD or NAME in English where the language has
its own word, and none speaks to the player as du or tu.
The program: --help in each language, chosen by LANGUAGE alone, by LANG
without the locale installed, fits 80 columns and lists the same options
as the English; a bad option is told in the language; a scripted game under
LANGUAGE=de writes the same trace, recording, score file and pictures as in
English; an unknown language, C or POSIX give the English texts and not a
word more on stderr. The page: every text its scripts pass to tumbrillText
or tumbrillFill is one of its marked words, and its messages.js holds the
verifier's reasons in every language.

Usage: translations_test.py SOURCE_DIR PATH_TO_TUMBRILL
"""

import ast
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import Failure, check  # noqa: E402

RUN_SECONDS = 5 * float(os.environ.get("TUMBRILL_TIMEOUT_SCALE", "1"))
PART = re.compile(r"\{[0-9]+\}")
OPTION = re.compile(r"^ {6}(--[a-z][a-z0-9-]*)(?= |$)", re.M)
# The words --help puts after an option for what the user types there.
VALUE_WORDS = ("FILE", "WORD", "NAME")
# The program speaks to the player as Sie and vous, never as du or tu.
FAMILIAR = {
    "de": re.compile(r"\b(du|dich|dir|dein\w*)\b", re.I),
    "fr": re.compile(r"\b(tu|toi|ton|ta|tes)\b", re.I),
}


def read_po(path):
    """(msgid, msgstr, fuzzy) of each entry but the header."""
    entries, field, fuzzy, current = [], None, False, {}

    def close():
        nonlocal current, fuzzy
        if "msgid" in current and current["msgid"]:
            entries.append((current["msgid"], current.get("msgstr", ""), fuzzy))
        current, fuzzy = {}, False

    with open(path, encoding="utf-8") as po:
        for line in po:
            line = line.strip()
            if not line:
                close()
            elif line.startswith("#,") and "fuzzy" in line:
                fuzzy = True
            elif line.startswith("#~"):
                continue
            elif line.startswith("#"):
                continue
            elif line.startswith("msgid "):
                field = "msgid"
                current[field] = eval(line[6:])
            elif line.startswith("msgstr "):
                field = "msgstr"
                current[field] = eval(line[7:])
            elif line.startswith('"') and field:
                current[field] += eval(line)
    close()
    return entries


def languages(source):
    with open(os.path.join(source, "po", "LINGUAS")) as linguas:
        return [line.strip() for line in linguas if line.strip() and not line.startswith("#")]


def check_catalogues(source, scratch):
    with open(os.path.join(source, "po", "POTFILES")) as listing:
        files = [line.strip() for line in listing if line.strip() and not line.startswith("#")]
    pot = os.path.join(scratch, "fresh.pot")
    subprocess.run(["xgettext", "--from-code=UTF-8", "--keyword=_", "--keyword=N_", "--keyword=fill", "-o", pot]
                   + files, cwd=source, check=True, timeout=60)
    problems = []
    for language in languages(source):
        po = os.path.join(source, "po", language + ".po")
        merged = os.path.join(scratch, language + ".po")
        subprocess.run(["msgmerge", "--quiet", "--no-fuzzy-matching", "-o", merged, po, pot], check=True, timeout=60)
        checked = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, merged],
                                 capture_output=True, text=True, timeout=60)
        print(f"{language}: {checked.stderr.strip()}")
        if checked.returncode != 0:
            problems.append(f"{language}: msgfmt --check: {checked.stderr.strip()}")
        entries = read_po(merged)
        # The words --help puts after an option in this language (DATEI,
        # FICHIER for FILE): the messages that name them say them so too.
        translated = dict((msgid, msgstr) for msgid, msgstr, _ in entries)
        own_words = {word: translated[word] for word in VALUE_WORDS if translated.get(word, word) != word}
        for msgid, msgstr, fuzzy in entries:
            if not msgstr:
                problems.append(f"{language}: not translated: {msgid!r}")
            elif fuzzy:
                problems.append(f"{language}: fuzzy: {msgid!r}")
            elif sorted(PART.findall(msgid)) != sorted(PART.findall(msgstr)):
                problems.append(f"{language}: the parts {PART.findall(msgid)} differ in {msgstr!r}")
            elif msgid.count("\n") and msgid.endswith("\n") != msgstr.endswith("\n"):
                problems.append(f"{language}: the line end differs in {msgstr!r}")
            elif language in FAMILIAR and FAMILIAR[language].search(msgstr):
                problems.append(f"{language}: the player is not spoken to as Sie or vous in {msgstr!r}")
            elif english := [word for word in own_words if re.search(rf"\b{word}\b", msgstr)]:
                problems.append(f"{language}: {english[0]}, which --help calls {own_words[english[0]]}, "
                                f"in English in {msgstr!r}")
    check(not problems, "the catalogues are not complete:\n  " + "\n  ".join(problems))


def environment(**variables):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
    env.update(variables)
    return env


def run(binary, args, cwd=None, **variables):
    return subprocess.run([binary] + args, capture_output=True, text=True, cwd=cwd, env=environment(**variables),
                          timeout=RUN_SECONDS)


def check_help(source, binary):
    english = run(binary, ["--help"])
    check(english.returncode == 0 and english.stderr == "", f"--help in English: {english.stderr}")
    options = OPTION.findall(english.stdout)
    check(len(options) > 10, "--help lists no options")
    for language in languages(source):
        for variables in ({"LANGUAGE": language}, {"LANG": language + "_" + language.upper() + ".UTF-8"}):
            shown = run(binary, ["--help"], **variables)
            where = f"--help under {variables}"
            check(shown.returncode == 0 and shown.stderr == "", f"{where}: {shown.returncode} {shown.stderr}")
            check(shown.stdout != english.stdout, f"{where} is in English")
            wide = [line for line in shown.stdout.splitlines() if len(line) > 80]
            check(not wide, f"{where} has lines wider than 80 columns:\n  " + "\n  ".join(wide))
            check(OPTION.findall(shown.stdout) == options,
                  f"{where} lists other options: {OPTION.findall(shown.stdout)}")
        bad = run(binary, ["--scale", "x"], LANGUAGE=language)
        check(bad.returncode == 2 and "--scale" in bad.stderr and "16" in bad.stderr, f"{language}: {bad.stderr}")
        check("wants a whole number" not in bad.stderr, f"--scale x under LANGUAGE={language}: {bad.stderr}")


def check_english_fallback(binary):
    english_help = run(binary, ["--help"]).stdout
    english_bad = run(binary, ["--scale", "x"]).stderr
    for variables in ({"LANG": "xx_YY.UTF-8"}, {"LANG": "C"}, {"LANG": "POSIX"}, {"LC_ALL": "C", "LANGUAGE": "de"},
                      {"LANGUAGE": "xx"}, {"LANG": "C.UTF-8"}, {"LC_MESSAGES": "xx_YY", "LANG": "de_DE.UTF-8"}):
        shown = run(binary, ["--help"], **variables)
        check(shown.stdout == english_help and shown.stderr == "", f"--help under {variables}: {shown.stderr}")
        bad = run(binary, ["--scale", "x"], **variables)
        check(bad.stderr == english_bad, f"--scale x under {variables}: {bad.stderr}")


def check_same_game(source, binary, scratch):
    outputs = {}
    for language in ("C", "de"):
        folder = os.path.join(scratch, "game-" + language)
        os.mkdir(folder)
        shutil.copy(os.path.join(source, "tests", "runs", "game.script"), folder)
        done = run(binary, ["--headless", "--script", "game.script", "--trace", "trace.jsonl", "--record",
                            "games.rec", "--score-file", "hiscore.hi"], cwd=folder, LANGUAGE=language)
        check(done.returncode == 0, f"the game under LANGUAGE={language} ended with {done.returncode}: {done.stderr}")
        outputs[language] = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as output:
                outputs[language][name] = output.read()
    check(len(outputs["C"]) > 5, f"the game wrote only {sorted(outputs['C'])}")
    check(sorted(outputs["C"]) == sorted(outputs["de"]),
          f"other files in German: {sorted(outputs['de'])}, not {sorted(outputs['C'])}")
    differ = [name for name in outputs["C"] if outputs["C"][name] != outputs["de"][name]]
    check(not differ, f"the game in German differs in {differ}")

def check_verify(source, binary, scratch):
    """--verify of a recording with a move the game could not have made: its
    JSON lines are the same in every language, the line on stderr is told in
    the language."""
    games = (pathlib.Path(source) / "tests/runs/game/games.rec").read_text()
    lines = games[: games.index("tumbrill-recording", 1)].splitlines(keepends=True)
    lines[5] = "250 " + " ".join(lines[5].split()[1:]) + "\n"  # a scan code the keyboard never passes on
    changed = os.path.join(scratch, "changed.rec")
    pathlib.Path(changed).write_text("".join(lines))
    english = run(binary, ["--verify", changed])
    check(english.returncode == 1 and "tick 5: the recording has scan code 250" in english.stderr,
          f"--verify of a changed recording: {english.returncode} {english.stderr}")
    check('"problem": "the recording has scan code 250' in english.stdout, f"--verify wrote {english.stdout}")
    for language in languages(source):
        told = run(binary, ["--verify", changed], LANGUAGE=language)
        check(told.stdout == english.stdout, f"--verify under LANGUAGE={language} wrote other lines: {told.stdout}")
        check(told.returncode == 1 and "250" in told.stderr and "scan code" not in told.stderr,
              f"--verify under LANGUAGE={language}: {told.returncode} {told.stderr}")


WEB = os.path.join("src", "backends", "web")
SHOWN = re.compile(r"\btumbrill(?:Text|Fill)\(")
QUOTED = re.compile(r"'((?:[^'\\]|\\.)*)'")


def first_argument(source, at):
    """The text of a call's first argument, from just after its "(" at `at`."""
    depth, quote, end = 0, None, at
    for end in range(at, len(source)):
        c = source[end]
        if quote:
            if c == "\\":
                continue
            if c == quote and source[end - 1] != "\\":
                quote = None
        elif c in "'\"`":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}" and depth:
            depth -= 1
        elif c in ",)" and not depth:
            break
    return source[at:end]


def texts_shown(argument):
    """The texts an argument gives: its strings, those joined by + as one."""
    joined = re.sub(r"'\s*\+\s*'", "", argument)
    return [ast.literal_eval("'" + piece + "'") for piece in QUOTED.findall(joined)]


def check_page_words(source, scratch):
    sys.path.insert(0, os.path.join(source, "tools"))
    import page_messages
    words = set(page_messages.marked_texts(os.path.join(source, WEB, "page_words.js"), "'"))
    unmarked = []
    for name in sorted(os.listdir(os.path.join(source, WEB))):
        if not name.endswith(".js"):
            continue
        with open(os.path.join(source, WEB, name), encoding="utf-8") as script:
            code = script.read()
        for call in SHOWN.finditer(code):
            unmarked += [f"{name}: {text!r}" for text in texts_shown(first_argument(code, call.end()))
                         if text and text not in words]
    check(not unmarked, "the page shows words it does not mark in page_words.js:\n  " + "\n  ".join(unmarked))
    written = os.path.join(scratch, "messages.js")
    subprocess.run([sys.executable, os.path.join(source, "tools", "page_messages.py"), source, written], check=True,
                   timeout=60)
    with open(written, encoding="utf-8") as script:
        messages = json.loads(script.read().split(" = ", 1)[1].rstrip().rstrip(";"))
    reasons = page_messages.marked_texts(os.path.join(source, "src", "frontend", "verify.cpp"), '"')
    check(len(reasons) > 5, f"the verifier's reasons found: {reasons}")
    missing = [f"{language}: {reason!r}" for language in languages(source) for reason in reasons
               if reason not in messages.get(language, {})]
    check(not missing, "the page lacks the verifier's reasons:\n  " + "\n  ".join(missing))


def main():
    source, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="tumbrill-translations-")
    try:
        check_catalogues(source, scratch)
        check_help(source, binary)
        check_english_fallback(binary)
        check_same_game(source, binary, scratch)
        check_verify(source, binary, scratch)
        check_page_words(source, scratch)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(scratch)
    print("translations: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
