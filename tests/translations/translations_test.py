#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's messages in every language of po/LINGUAS.

The catalogues: the messages are extracted from the sources afresh, so a
message marked in the code and in no catalogue is named too; each language
has every message translated and none fuzzy (named when not), msgfmt --check
passes, each translation keeps the parts ({1}, {2}, ...) of its message,
none leaves --help's FILE, WORD or NAME in English where the language has
its own word, and none speaks to the player as du or tu. The online
leaderboard has a word of its own in each language, in the program's
messages and the man page alike (German: Rangliste, never the Bestenliste
of the game's own table).
The program: --help in each language, chosen by LANGUAGE alone, by LANG
without the locale installed, fits 80 columns and lists the same options
as the English; a bad option is told in the language; a scripted game under
LANGUAGE=de writes the same trace, recording, score file and pictures as in
English; an unknown language, C or POSIX give the English texts and not a
word more on stderr. The page: every text its scripts pass to tumbrillText
or tumbrillFill is one of its marked words, and its messages.js holds the
verifier's reasons in every language.

The files' messages: a FIFO, a folder or a file too large given to read, a
bad script line, a full disk under an output, a locked score file: each
told in the language,
with the system's reason in the C library's words where it has them, and
in English byte for byte as it has always been.

Usage: translations_test.py SOURCE_DIR PATH_TO_TUMBRILL [files]
(files: the files' messages alone, a test of its own, since the game waits
five seconds for the locked score file)
"""

import ast
import errno
import fcntl
import functools
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from recordings import first_game, forged, games  # noqa: E402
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


# The online leaderboard's word in each language, which the game's own
# table of high scores never takes (nor the leaderboard the table's).
LEADERBOARD_WORDS = {"de": ("Rangliste", "Bestenliste"), "fr": ("classement", None), "es": ("clasificación", None)}


def check_leaderboard_words(source):
    """Each message and man page paragraph that speaks of the leaderboard
    calls it by the language's word for it, and no other does."""
    problems = []
    for language, (word, table_word) in LEADERBOARD_WORDS.items():
        for catalogue in (os.path.join("po", language + ".po"), os.path.join("po", "man", language + ".po")):
            for msgid, msgstr, _ in read_po(os.path.join(source, catalogue)):
                online = "leaderboard" in msgid.lower()
                if online != (word.lower() in msgstr.lower()) or (online and table_word and table_word in msgstr):
                    problems.append(f"{catalogue}: {msgstr[:70]!r} for {msgid[:70]!r}")
    check(not problems, "the leaderboard's word:\n  " + "\n  ".join(problems))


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
    changed = os.path.join(scratch, "changed.rec")
    pathlib.Path(changed).write_text(forged(first_game(games())))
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
    # messages.js leaves out what a language writes as English does ("{1}:{2}: {3}").
    same = {language: {msgid for msgid, msgstr, _ in read_po(os.path.join(source, "po", language + ".po"))
                       if msgid == msgstr} for language in languages(source)}
    # (each source with the fewest messages it has: none found is a fault of the reading)
    for reader, fewest in (("frontend/verify.cpp", 6), ("frontend/recording_file.cpp", 6), ("web_main.cpp", 3)):
        reasons = page_messages.marked_texts(os.path.join(source, "src", reader), '"')
        check(len(reasons) >= fewest, f"the reasons of {reader} found: {reasons}")
        missing = [f"{language}: {reason!r}" for language in languages(source) for reason in reasons
                   if reason not in messages.get(language, {}) and reason not in same[language]]
        check(not missing, f"the page lacks the reasons of {reader}:\n  " + "\n  ".join(missing))


@functools.lru_cache(maxsize=None)
def system_reason(error, language):
    """The C library's words for `error` under `language`, in UTF-8, as the
    program puts them in its messages: English where the system has no
    catalogue of the C library in that language."""
    told = subprocess.run([sys.executable, "-c", SYSTEM_REASON, str(error)], capture_output=True, text=True,
                          env=environment(**({} if language == "C" else {"LANGUAGE": language})), timeout=RUN_SECONDS)
    check(told.returncode == 0, f"strerror({error}) under {language}: {told.stderr}")
    return told.stdout


SYSTEM_REASON = """
import ctypes, locale, sys
libc = ctypes.CDLL(None)
libc.strerror.restype = ctypes.c_char_p
locale.setlocale(locale.LC_MESSAGES, "C.UTF-8")
libc.bind_textdomain_codeset(b"libc", b"UTF-8")
sys.stdout.write(libc.strerror(int(sys.argv[1])).decode())
"""


class Said:
    """A message of the catalogue with its parts: each a text as it stands,
    another Said, or a system error number told in the C library's words."""

    def __init__(self, english, *parts):
        self.english, self.parts = english, parts

    def told(self, catalogue, language):
        pattern = catalogue.get(self.english, self.english) if language != "C" else self.english
        parts = [part.told(catalogue, language) if isinstance(part, Said)
                 else system_reason(part, language) if isinstance(part, int) else part for part in self.parts]
        return PART.sub(lambda m: parts[int(m.group(0)[1:-1]) - 1], pattern)


def hold_lock(path):
    """The score file at `path`, made and locked as another copy of the game
    locks it while it saves."""
    pathlib.Path(path).write_bytes(b"\xfd\0\0\0\0\0\0")
    held = open(path, "rb")
    fcntl.flock(held, fcntl.LOCK_EX)
    return held


EXIT_SCRIPT = ("at 0.5 down Down\nat 0.58 up Down\nat 1.0 down Down\nat 1.08 up Down\n"
               "at 1.5 down Down\nat 1.58 up Down\nat 2.0 down Enter\nat 2.08 up Enter\n")

# The messages of the files a run is given or writes, under each language:
# (what, the files made first, the arguments, the status, the English as it
# has always been, byte for byte, and the message of the catalogue it is).
# The score file's fatal words ("Disk full", "Bad file mode") are the game's
# own and are in no catalogue.
FILE_MESSAGES = [
    ("a FIFO given as --script", {"pipe": "fifo"}, ["--headless", "--script", "pipe"], 2,
     "pipe: is not a regular file", Said("{1}: is not a regular file", "pipe")),
    ("a folder given as --script", {"folder": "folder"}, ["--headless", "--script", "folder"], 2,
     "folder: a folder, not a script", Said("{1}: a folder, not a script", "folder")),
    ("a script that is not there", {}, ["--headless", "--script", "none.txt"], 2,
     "none.txt: cannot read the script: No such file or directory",
     Said("{1}: cannot read the script: {2}", "none.txt", errno.ENOENT)),
    ("a script too large", {"big.txt": (64 << 20) + 1}, ["--headless", "--script", "big.txt"], 2,
     "big.txt: too large for a script (67108865 bytes; at most 67108864)",
     Said("{1}: too large for a script ({2} bytes; at most {3})", "big.txt", "67108865", "67108864")),
    ("a recording too large", {"big.rec": (64 << 20) + 1}, ["--verify", "big.rec"], 2,
     "big.rec: too large for a recording (67108865 bytes; at most 67108864)",
     Said("{1}: too large for a recording ({2} bytes; at most {3})", "big.rec", "67108865", "67108864")),
    ("a folder given as --verify", {"folder": "folder"}, ["--verify", "folder"], 2,
     "folder: a folder, not a recording", Said("{1}: a folder, not a recording", "folder")),
    ("a settings file too large", {"close.txt": "at 0.1 close\n", "big.toml": (1 << 20) + 1},
     ["--headless", "--script", "close.txt", "--config", "big.toml"], 0,
     "big.toml: is larger than 1 MiB, too large for a settings file; using the defaults",
     Said("{1}; using the defaults", Said("{1}: is larger than 1 MiB, too large for a settings file", "big.toml"))),
    ("a settings file nested too deep", {"close.txt": "at 0.1 close\n", "deep.toml": "[" + ".".join("a" * 70) + "]\n"},
     ["--headless", "--script", "close.txt", "--config", "deep.toml"], 0,
     "deep.toml:1: keys nested more than 64 deep; using the defaults",
     # (the settings' problems start "FILE:LINE: " in every language)
     Said("deep.toml:1: {1}", Said("{1}; using the defaults", Said("keys nested more than {1} deep", "64")))),
    ("a FIFO given as --config", {"close.txt": "at 0.1 close\n", "pipe": "fifo"},
     ["--headless", "--script", "close.txt", "--config", "pipe"], 0,
     "pipe: is not a regular file; using the defaults",
     Said("{1}; using the defaults", Said("{1}: is not a regular file", "pipe"))),
    ("a FIFO given as the score file", {"close.txt": "at 0.1 close\n", "pipe": "fifo"},
     ["--headless", "--script", "close.txt", "--score-file", "pipe"], 1,
     "pipe: Is a FIFO (named pipe), not a file", Said("{1}: {2}", "pipe", Said("Is a FIFO (named pipe), not a file"))),
    ("a script line with an unknown key", {"keys.txt": "at 1 down Down\nat 2 tap Hyper\n"},
     ["--headless", "--script", "keys.txt"], 2,
     "keys.txt:2: unknown key 'Hyper'", Said("{1}:{2}: unknown key '{3}'", "keys.txt", "2", "Hyper")),
    ("a script line with a bad time", {"time.txt": "at soon close\n"}, ["--headless", "--script", "time.txt"], 2,
     "time.txt:1: bad time 'soon' (seconds, such as 1.5)",
     Said("{1}:{2}: bad time '{3}' (seconds, such as 1.5)", "time.txt", "1", "soon")),
    ("a full disk under the trace", {}, ["--headless", "--max-seconds", "1", "--trace", "/dev/full"], 1,
     "/dev/full: cannot write the trace: No space left on device",
     Said("{1}: cannot write the trace: {2}", "/dev/full", errno.ENOSPC)),
    ("a full disk under the recording", {"game.txt": "at 1.0 down Enter\nat 1.08 up Enter\nat 3 close\n"},
     ["--headless", "--script", "game.txt", "--record", "/dev/full"], 1,
     "/dev/full: cannot write the recording: No space left on device",
     Said("{1}: cannot write the recording: {2}", "/dev/full", errno.ENOSPC)),
    ("a full disk under the sound", {"close.txt": "at 0.1 close\n"},
     ["--headless", "--script", "close.txt", "--wav", "/dev/full"], 1,
     "/dev/full: cannot write the sound file: No space left on device",
     Said("{1}: cannot write the sound file: {2}", "/dev/full", errno.ENOSPC)),
    ("a trace in a folder that is not there", {"close.txt": "at 0.1 close\n"},
     ["--headless", "--script", "close.txt", "--trace", "none/trace.jsonl"], 1,
     "none/trace.jsonl: cannot create the trace: No such file or directory",
     Said("{1}: cannot create the trace: {2}", "none/trace.jsonl", errno.ENOENT)),
    ("a video in a folder that is not there", {"close.txt": "at 0.1 close\n"},
     ["--headless", "--script", "close.txt", "--video", "none/game.webm"], 1,
     "none/game.webm: cannot create the video: No such file or directory",
     Said("{1}: cannot create the video: {2}", "none/game.webm", errno.ENOENT)),
    ("two options on one file", {"close.txt": "at 0.1 close\n"},
     ["--headless", "--script", "close.txt", "--trace", "close.txt"], 2,
     "--script and --trace name the same file ('close.txt', 'close.txt')",
     Said("{1} and {2} name the same file ('{3}', '{4}')", "--script", "--trace", "close.txt", "close.txt")),
    ("a damaged recording", {"bad.rec": "tumbrill-recording 2 start-level 0 seed 1 drawn 0\n300 1 2\n"},
     ["--verify", "bad.rec"], 2, "bad.rec:2: scan code 300 is not one of 0 to 255",
     Said("{1}:{2}: {3}", "bad.rec", "2", Said("scan code {1} is not one of 0 to 255", "300"))),
    ("an empty recording", {"empty.rec": ""}, ["--verify", "empty.rec"], 2,
     "empty.rec:1: an empty file, not a tumbrill recording",
     Said("{1}:{2}: {3}", "empty.rec", "1", Said("an empty file, not a tumbrill recording"))),
    ("a bad script line", {"bad.txt": "at 0.5 tap Left\nat 1 jump\n"}, ["--headless", "--script", "bad.txt"], 2,
     "bad.txt:2: unknown action 'jump' (down, up, tap, type, port, screenshot, state, close)",
     Said("{1}:{2}: unknown action '{3}' (down, up, tap, type, port, screenshot, state, close)", "bad.txt", "2",
          "jump")),
    ("a locked score file", {"exit.txt": EXIT_SCRIPT, "hiscore.hi": "locked"},
     ["--headless", "--script", "exit.txt", "--score-file", "hiscore.hi"], 1,
     "hiscore.hi: Locked by another program", Said("{1}: {2}", "hiscore.hi", Said("Locked by another program"))),
]
# The game waits this long for a score file's lock.
LOCK_WAIT_SECONDS = 5


def make_files(folder, files, held):
    for name, what in files.items():
        path = os.path.join(folder, name)
        if what == "fifo":
            os.mkfifo(path)
        elif what == "folder":
            os.mkdir(path)
        elif what == "locked":
            held.append(hold_lock(path))
        elif isinstance(what, int):
            with open(path, "wb") as sparse:
                sparse.truncate(what)
        else:
            pathlib.Path(path).write_text(what)


def check_file_messages(source, binary, scratch):
    """Each case under C and each language at once, each in a folder of its
    own (the locked score file's wait then overlaps the others)."""
    catalogues = {language: {msgid: msgstr for msgid, msgstr, _ in read_po(os.path.join(source, "po", language + ".po"))}
                  for language in languages(source)}
    catalogues["C"] = {}
    cases = FILE_MESSAGES
    limit = 2 * RUN_SECONDS + LOCK_WAIT_SECONDS
    held, runs = [], []
    try:
        for number, (what, files, args, status, english, said) in enumerate(cases):
            for language in catalogues:
                folder = os.path.join(scratch, f"files-{number}-{language}")
                os.mkdir(folder)
                make_files(folder, files, held)
                variables = {} if language == "C" else {"LANGUAGE": language}
                process = subprocess.Popen([binary] + args, cwd=folder, env=environment(**variables),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                runs.append((what, language, process, status, english, said))
        problems = []
        for what, language, process, status, english, said in runs:
            try:
                err = process.communicate(timeout=limit)[1].decode("utf-8", "replace")
            except subprocess.TimeoutExpired:
                process.kill()
                process.communicate()
                problems.append(f"{what} under {language}: no end within {limit} s")
                continue
            wanted = "tumbrill: " + (english if language == "C" else said.told(catalogues[language], language)) + "\n"
            if language == "C":
                check(said.told({}, "C") == english, f"{what}: the table's English differs from its message")
            elif wanted == "tumbrill: " + english + "\n":
                problems.append(f"{what} under {language}: the catalogue has it in English")
            if process.returncode != status or err != wanted:
                problems.append(f"{what} under {language}: status {process.returncode} (not {status}), told\n"
                                f"    {err!r}, not\n    {wanted!r}")
        check(not problems, "the file messages:\n  " + "\n  ".join(problems))
    finally:
        for _, _, process, *_ in runs:
            if process.poll() is None:
                process.kill()
                process.wait()
        for file in held:
            file.close()
    print(f"file messages: {len(cases)} cases in {len(catalogues)} languages")


def main():
    source, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    part = sys.argv[3] if len(sys.argv) > 3 else "program"
    scratch = tempfile.mkdtemp(prefix="tumbrill-translations-")
    try:
        if part == "files":
            check_file_messages(source, binary, scratch)
        else:
            check_catalogues(source, scratch)
            check_leaderboard_words(source)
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
