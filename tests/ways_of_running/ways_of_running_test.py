#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every way of running the program keeps the promises of its row in the
table of docs/architecture.md.

For each row this test has a case: how to start it, and what shows how it
ended. Each case is run in a scratch folder and held to every column of its
row: the exit status of its usual end (the row's first), what it printed,
the files it left (only outputs the row allows; the score file only where
it may create it), whether it read the score file (a damaged one ends a run
that reads it), whether it wrote it (a file longer than the table it holds
ends as the 147 bytes of the table, or stays as it was), the statuses of
its other ends, and the keys that act: each key in backquotes of its row is
pressed and does what the row says. The page's rows ("page ...") are held by
tests/browser/browser_test.py; any other row without a case here fails.

  ways_of_running_test.py PATH_TO_TUMBRILL headless   the headless rows, through the binary
  ways_of_running_test.py PATH_TO_TUMBRILL window     the window rows, under an Xvfb of its own

Exit status 0: passed; 1: failed; 77 (window): this machine cannot run Xvfb.
"""

import atexit
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "real_window"))
import leaderboard_server  # noqa: E402
import ways_of_running  # noqa: E402
from script_checks import Failure, check  # noqa: E402
from recordings import GAMES_FILE, forged, games  # noqa: E402
from ways_of_running import DAMAGED, LONGER, TABLE  # noqa: E402

RUN_LIMIT = 60 * float(os.environ.get("TUMBRILL_TIMEOUT_SCALE", "1"))
SCORE_FILE = "hiscore.hi"
SITE = "https://tumbrill.example/play/"
# Stands for the address of the leaderboard server the --submit case starts.
LEADERBOARD = "{leaderboard}"


def recording_text():
    """Ten copies of a run of two games: 20 games, 1,610 ticks, about 95 s of
    replay, longer than the minute a script without close is given."""
    return games() * 10


def ticks_of(text):
    return sum(1 for line in text.splitlines() if line and not line.startswith("tumbrill-recording"))


def trace(folder, name="t.jsonl"):
    with open(os.path.join(folder, name)) as f:
        return [json.loads(line) for line in f]


def replayed_ticks(events):
    inside, count = False, 0
    for e in events:
        if e["event"] == "screen":
            inside = e["name"] == "demo"
        count += inside and e["event"] == "tick"
    return count


# --- the headless rows --------------------------------------------------------

class Case:
    """One way to start a row's run.

    args: the command line; inputs: files put in the folder first; outputs:
    (what the row calls it, the file) for each output asked for; ended:
    checks how the run ended, given the folder and the run; other_ends:
    (arguments added, the status, inputs replaced) of its other ends; broken: the input that,
    damaged, is bad input (status 2)."""

    def __init__(self, args, inputs, outputs, ended, other_ends=(), broken=None, prints_for_people=False):
        self.args, self.inputs, self.outputs = args, inputs, outputs
        self.ended, self.other_ends, self.broken = ended, other_ends, broken
        # Whether what it prints is told in the player's language (else it
        # is read by programs, and the same in every language).
        self.prints_for_people = prints_for_people


RECORDING = recording_text()
START_AND_SHOOT = ("at 1.0 down Enter\nat 1.08 up Enter\nat 3.0 screenshot shot.png\nat 3.0 state shot.json\n"
                   "at 4.0 close\n")


def every_game_replayed(folder, result):
    check(replayed_ticks(trace(folder)) == ticks_of(RECORDING),
          f"{replayed_ticks(trace(folder))} of the recording's {ticks_of(RECORDING)} ticks were replayed")
    check(result.stderr == "", f"a whole recording replayed says nothing: {result.stderr!r}")


def the_scripts_game_played(folder, result):
    screens = [e["name"] for e in trace(folder) if e["event"] == "screen"]
    check(screens[:2] == ["menu", "game"], f"the script's Enter did not start a game: {screens}")
    steps = trace(folder)[-1]["step"] - trace(folder)[0]["step"]
    check(steps < 4.5 / (65536 / 1193180), f"the run went on for {steps} clock steps after the script's close")


def every_game_judged(folder, result):
    lines = [json.loads(line) for line in result.stdout.splitlines()]
    check(len(lines) == 20 and all(v["consistent"] for v in lines), f"the verdicts: {result.stdout[:300]}")


def every_game_ranked(folder, result):
    # Of each copy's two games, the first ends and the second is left as it stood.
    lines = result.stdout.splitlines()
    check(len(lines) == 10 and all(" on the leaderboard" in line for line in lines),
          f"the ranks: {result.stdout[:300]}")


_leaderboard = []


def leaderboard_url(binary):
    """A tumbrill-server of the test's own on 127.0.0.1, started once."""
    if not _leaderboard:
        folder = tempfile.mkdtemp(prefix="tumbrill-ways-server-")
        atexit.register(shutil.rmtree, folder, ignore_errors=True)
        server, url = leaderboard_server.start(os.path.join(os.path.dirname(binary), "tumbrill-server"),
                                               os.path.join(folder, "lb.sqlite"))
        atexit.register(server.kill)
        _leaderboard.append(url)
    return _leaderboard[0]


def the_link(folder, result):
    check(result.stdout.startswith(SITE + "#watch=") and result.stdout.count("\n") == 1,
          f"the link: {result.stdout[:200]!r}")


HEADLESS_CASES = {
    "headless script": [
        Case(["--headless", "--script", "s.txt", "--trace", "t.jsonl", "--record", "r.rec"],
             {"s.txt": START_AND_SHOOT}, [("--trace", "t.jsonl"), ("--record", "r.rec"),
                                          ("screenshots", "shot.png"), ("states", "shot.json")],
             the_scripts_game_played,
             other_ends=[(["--max-seconds", "2"], 3, {}), ([], 4, {"s.txt": "at 1.0 down Down\n"})],
             broken="s.txt"),
    ],
    "headless replay": [
        Case(["--headless", "--demo", "long.rec", "--demo-exit", "--trace", "t.jsonl"], {"long.rec": RECORDING},
             [("--trace", "t.jsonl")], every_game_replayed, other_ends=[(["--max-seconds", "10"], 3, {})],
             broken="long.rec"),
        Case(["--headless", "long.tumbrill-rec", "--trace", "t.jsonl", "--wav", "s.wav"],
             {"long.tumbrill-rec": RECORDING}, [("--trace", "t.jsonl"), ("--wav", "s.wav")], every_game_replayed,
             broken="long.tumbrill-rec"),
    ],
    "video": [
        Case(["--headless", "--demo", "long.rec", "--video", "v.gif", "--video-scale", "1", "--trace", "t.jsonl"],
             {"long.rec": RECORDING}, [("--video", "v.gif"), ("--trace", "t.jsonl")], every_game_replayed,
             broken="long.rec"),
    ],
    "--verify": [Case(["--verify", "long.rec"], {"long.rec": RECORDING}, [("stdout", None)], every_game_judged,
                      broken="long.rec")],
    "--share-link": [Case(["--share-link", "long.rec", "--site", SITE], {"long.rec": RECORDING}, [("stdout", None)],
                          the_link, broken="long.rec")],
    "--submit": [Case(["--submit", "long.rec", "--server", LEADERBOARD, "--name", "ANNA"], {"long.rec": RECORDING},
                      [("stdout", None)], every_game_ranked, other_ends=[([], 1, {"long.rec": forged(RECORDING)})],
                      broken="long.rec", prints_for_people=True)],
}


# Another language, and a locale the machine lacks whose case rules differ
# (the Turkish dotless i) and whose numbers have a decimal comma: the files a
# run writes, and what it prints for programs, are the same as in English.
ANOTHER_LANGUAGE = {"LANGUAGE": "de", "LANG": "tr_TR.UTF-8", "LC_NUMERIC": "de_DE.UTF-8"}
IN_ENGLISH = {"LANGUAGE": "", "LANG": "C.UTF-8", "LC_ALL": "", "LC_MESSAGES": "", "LC_NUMERIC": ""}


def run(binary, folder, args, language=IN_ENGLISH):
    if LEADERBOARD in args:
        args = [leaderboard_url(binary) if a == LEADERBOARD else a for a in args]
    env = {**os.environ, **IN_ENGLISH, **language}
    try:
        return subprocess.run([binary, *args], cwd=folder, capture_output=True, text=True, timeout=RUN_LIMIT,
                              env=env)
    except subprocess.TimeoutExpired:
        raise Failure(f"tumbrill {' '.join(args)} did not end within {RUN_LIMIT:.0f} s")


def prepared(case, score_file=None):
    folder = tempfile.mkdtemp(prefix="tumbrill-ways-")
    for name, text in case.inputs.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    if score_file is not None:
        with open(os.path.join(folder, SCORE_FILE), "wb") as f:
            f.write(score_file)
    return folder


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def hold_headless_case(binary, row, case):
    usual = row.statuses()[0]
    allowed = row.outputs()
    for what, _ in case.outputs:
        check(what in allowed or what in row.cells["outputs allowed"],
              f"the case asks for {what}, which the row does not allow ({row.cells['outputs allowed']})")

    # The usual end, in a folder without a score file.
    folder = prepared(case)
    try:
        result = run(binary, folder, case.args)
        check(result.returncode == usual, f"status {result.returncode}, not {usual}: {result.stderr}")
        case.ended(folder, result)
        made = set(os.listdir(folder)) - set(case.inputs)
        wanted = {name for _, name in case.outputs if name}
        check(wanted <= made, f"outputs asked for and not made: {sorted(wanted - made)}")
        if row.writes_scores():
            check(SCORE_FILE in made, "the score file was not made where the row makes it")
            wanted.add(SCORE_FILE)
        check(made == wanted, f"files the run should not have made: {sorted(made - wanted)}")
        prints = ("stdout", None) in case.outputs
        check(bool(result.stdout) == prints, f"what went to stdout: {result.stdout[:200]!r}")
        in_english = {name: read_bytes(os.path.join(folder, name)) for name in made}
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    # The same run in another language: it ends the same way and writes the same bytes.
    folder = prepared(case)
    try:
        other = run(binary, folder, case.args, ANOTHER_LANGUAGE)
        check(other.returncode == usual, f"in another language, status {other.returncode}: {other.stderr}")
        made = set(os.listdir(folder)) - set(case.inputs)
        check(made == set(in_english), f"in another language it made {sorted(made)}, not {sorted(in_english)}")
        for name in sorted(made):
            check(read_bytes(os.path.join(folder, name)) == in_english[name],
                  f"in another language {name} is not as in English")
        if not case.prints_for_people:
            check(other.stdout == result.stdout, f"in another language it printed {other.stdout[:200]!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    # A damaged score file: a run that reads it ends with status 1 and the
    # game's words; one that does not read it ends as usual. It stays as it was.
    folder = prepared(case, DAMAGED)
    try:
        result = run(binary, folder, case.args)
        if row.reads_scores():
            check(result.returncode == 1 and "Bad file mode" in result.stderr,
                  f"a damaged score file gave status {result.returncode}: {result.stderr}")
        else:
            check(result.returncode == usual, f"a score file it does not read changed its end: {result.stderr}")
        check(read_bytes(os.path.join(folder, SCORE_FILE)) == DAMAGED, "the damaged score file was changed")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    # A file holding the table and more: written, it is the table's 147 bytes.
    folder = prepared(case, LONGER)
    try:
        result = run(binary, folder, case.args)
        check(result.returncode == usual, f"status {result.returncode} with a score file: {result.stderr}")
        after = read_bytes(os.path.join(folder, SCORE_FILE))
        expected = TABLE if row.writes_scores() else LONGER
        check(after == expected, f"the score file holds {len(after)} bytes after the run, not {len(expected)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    # The other ends, and bad input, with statuses of the row.
    ends = list(case.other_ends)
    if case.broken:
        ends.append((None, 2, {case.broken: "this is not what the option reads\n"}))
    for extra, status, replaced in ends:
        check(status in row.statuses(), f"status {status} is not one of the row's {row.statuses()}")
        folder = prepared(case)
        try:
            args = case.args + (extra or [])
            for name, text in replaced.items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(text)
            result = run(binary, folder, args)
            check(result.returncode == status, f"{' '.join(args)}: status {result.returncode}, not {status}")
            if extra is None:
                check(set(os.listdir(folder)) == set(case.inputs), "bad input left files behind")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


# --- the server's row ---------------------------------------------------------

def hold_server_row(binary, row):
    """The leaderboard's server, beside the game in the build folder: started
    in a folder with a score file, given a game, stopped by each close
    signal; it leaves the score file alone and makes nothing but its table."""
    server = os.path.join(os.path.dirname(binary), "tumbrill-server")
    check(os.path.exists(server), f"no {server} beside the game")
    usual = row.statuses()[0]
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        folder = prepared(Case([], {}, [], None), LONGER)
        try:
            process, url = leaderboard_server.start(server, "lb.sqlite", cwd=folder)
            try:
                request = urllib.request.Request(url + "api/games", method="POST",
                                                 data=json.dumps({"name": "ANNA", "recording": RECORDING}).encode(),
                                                 headers={"Content-Type": "application/json"})
                with urllib.request.urlopen(request, timeout=RUN_LIMIT) as reply:
                    check(reply.status == 201, f"a genuine recording was answered {reply.status}")
                process.send_signal(stop)
                status = process.wait(timeout=RUN_LIMIT)
            finally:
                process.kill()
                process.wait()
            check(status == usual, f"signal {stop.name} ended the server with {status}, not {usual}")
            made = set(os.listdir(folder)) - {SCORE_FILE}
            check(made <= {"lb.sqlite", "lb.sqlite-wal", "lb.sqlite-shm"} and "lb.sqlite" in made,
                  f"the server made {sorted(made)}")
            check(read_bytes(os.path.join(folder, SCORE_FILE)) == LONGER, "the server changed the score file")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    bad = subprocess.run([server, "--listen", "nowhere"], capture_output=True, text=True, timeout=RUN_LIMIT)
    check(bad.returncode == 2 and 2 in row.statuses(), f"a bad command line: {bad.returncode}")
    unopenable = subprocess.run([server, "--listen", "127.0.0.1:0", "--database", "/"], capture_output=True,
                                text=True, timeout=RUN_LIMIT)
    check(unopenable.returncode == 1 and 1 in row.statuses(), f"a database it cannot open: {unopenable.returncode}")


SERVER_CASES = {"leaderboard server": hold_server_row}


# --- the window rows ----------------------------------------------------------

def window_play(session, row):
    """The menu's Exit: the table read and saved as exactly its 147 bytes."""
    os.makedirs(os.path.dirname(session.score_file()), exist_ok=True)
    with open(session.score_file(), "wb") as f:
        f.write(LONGER)
    session.start_game()
    session.wait_for_screen("menu")
    session.xdotool("keydown", "Up")
    time.sleep(0.6)
    session.xdotool("keyup", "Up")
    for _ in range(3):
        session.press("Down")
        time.sleep(0.1)
    session.press("Return")
    check(wait_for_end(session) == row.statuses()[0], f"Exit ended with status {session.game.returncode}")
    check(read_bytes(session.score_file()) == TABLE, "Exit did not leave exactly the table's 147 bytes")
    check(not os.path.exists(os.path.join(session.folder, SCORE_FILE)), "a score file in the start folder")


def window_replay(session, row):
    """A recording opened to watch plays to its end and leaves the score file alone."""
    shutil.copy(GAMES_FILE, os.path.join(session.folder, "two.tumbrill-rec"))
    for before in (None, LONGER):
        if os.path.exists(session.score_file()):
            os.remove(session.score_file())
        if before:
            os.makedirs(os.path.dirname(session.score_file()), exist_ok=True)
            with open(session.score_file(), "wb") as f:
                f.write(before)
        trace_file = os.path.join(session.folder, "trace.jsonl")
        if os.path.exists(trace_file):
            os.remove(trace_file)
        session.start_game("two.tumbrill-rec", title="^Tumbrill")
        check(wait_for_end(session) == row.statuses()[0], f"the replay ended with status {session.game.returncode}")
        check(replayed_ticks(session.events()) == ticks_of(games()), "not every game was replayed")
        if before:
            check(read_bytes(session.score_file()) == before, "the replay wrote the score file")
        else:
            check(not os.path.exists(session.score_file()), "the replay made a score file")
        check(not os.path.exists(os.path.join(session.folder, SCORE_FILE)), "a score file in the start folder")


def replay_title(session):
    """The window's title: "Tumbrill - game 1 of 2, 0:03, 1x" while a replay plays."""
    window = session.xdotool("search", "--name", "^Tumbrill").split()[0]
    return session.xdotool("getwindowname", window).strip()


def title_says(session, what, test):
    deadline = time.monotonic() + 10
    while not test(replay_title(session)):
        check(time.monotonic() < deadline, f"{what}: the title says {replay_title(session)!r}")
        time.sleep(0.05)


def replay_ticks(session):
    return sum(1 for e in session.events() if e["event"] == "tick")


def pause_key(session, key):
    session.press(key)
    title_says(session, f"{key} to pause", lambda t: t.endswith(", paused"))
    time.sleep(0.3)
    still = replay_ticks(session)
    time.sleep(0.8)
    check(replay_ticks(session) == still, f"the replay went on after {key} paused it")
    session.press(key)
    title_says(session, f"{key} to resume", lambda t: " - game " in t and not t.endswith(", paused"))


def step_key(session, key):
    session.press("space")
    title_says(session, "the pause before a step", lambda t: t.endswith(", paused"))
    time.sleep(0.3)
    before = replay_ticks(session)
    session.press(key)
    time.sleep(0.8)
    check(replay_ticks(session) == before + 1, f"{key} while paused made {replay_ticks(session) - before} ticks")
    session.press("space")
    title_says(session, "the replay to go on", lambda t: not t.endswith(", paused"))


def speed_key(speed):
    def pressed(session, key):
        session.press(key)
        title_says(session, f"{key} to make it {speed}", lambda t: t.endswith(", " + speed))
    return pressed


def game_key(game, at_start=False):
    def pressed(session, key):
        session.press(key)
        title_says(session, f"{key} to start game {game}",
                   lambda t: f" - game {game} of 2, " in t and (not at_start or ", 0:00, " in t))
    return pressed


def leave_key(session, key):
    session.press(key)
    session.wait_for_screen("menu", after=len(session.events()), timeout=10)
    title_says(session, f"{key} to leave the replay", lambda t: t == "Tumbrill")


# What each key of the window replay's row does, in the order the row names them.
WINDOW_REPLAY_KEYS = {"space": pause_key, "p": pause_key, "Right": step_key, "Up": speed_key("1/2x"),
                      "Down": speed_key("1/4x"), "Next": game_key(2), "Prior": game_key(1),
                      "Home": game_key(1, at_start=True), "Escape": leave_key}


def window_replay_keys(session, row):
    """Every key the row names acts as it says, the replay going on, until
    Escape leaves it for the title."""
    keys = row.keys()
    check(keys == list(WINDOW_REPLAY_KEYS), f"the row's keys {keys}, the case's {list(WINDOW_REPLAY_KEYS)}")
    shutil.copy(GAMES_FILE, os.path.join(session.folder, "keys.tumbrill-rec"))
    trace_file = os.path.join(session.folder, "trace.jsonl")
    if os.path.exists(trace_file):
        os.remove(trace_file)
    session.start_game("keys.tumbrill-rec", title="^Tumbrill")
    session.wait_for(lambda events: sum(1 for e in events if e["event"] == "tick") >= 5, "the first game")
    # At 1/4x the first game lasts some 40 s, longer than the keys take.
    for speed in ("1/2x", "1/4x"):
        speed_key(speed)(session, "Down")
    for key in keys:
        WINDOW_REPLAY_KEYS[key](session, key)
    session.game.send_signal(signal.SIGTERM)
    check(wait_for_end(session) == row.statuses()[0], f"SIGTERM at the title ended with {session.game.returncode}")


def window_replay_and_its_keys(session, row):
    window_replay(session, row)
    window_replay_keys(session, row)


def wait_for_end(session, timeout=120):
    deadline = time.monotonic() + timeout
    while session.game.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    check(session.game.returncode is not None, f"the program did not end within {timeout} s")
    return session.game.returncode


WINDOW_CASES = {"window play": window_play, "window replay of a file": window_replay_and_its_keys}


# --- every row ----------------------------------------------------------------

def rows_without_a_case(rows):
    held = set(HEADLESS_CASES) | set(WINDOW_CASES) | set(SERVER_CASES)
    return sorted(name for name in rows if name not in held and not name.startswith("page "))


def main():
    binary, which = os.path.abspath(sys.argv[1]), sys.argv[2]
    rows = ways_of_running.rows()
    try:
        missing = rows_without_a_case(rows)
        check(not missing, f"rows of the table without a case: {missing}")
        check(set(HEADLESS_CASES) | set(WINDOW_CASES) | set(SERVER_CASES) <= set(rows),
              "a case for a row the table does not have")
        if which == "headless":
            for name, cases in HEADLESS_CASES.items():
                for case in cases:
                    try:
                        hold_headless_case(binary, rows[name], case)
                    except Failure as failure:
                        raise Failure(f"{name}, tumbrill {' '.join(case.args)}: {failure}")
                print(f"{name}: as its row says")
            for name, hold in SERVER_CASES.items():
                try:
                    hold(binary, rows[name])
                except Failure as failure:
                    raise Failure(f"{name}: {failure}")
                print(f"{name}: as its row says")
            return 0
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    from real_window_test import run_session  # noqa: E402

    for name, body in WINDOW_CASES.items():
        def held(session, name=name, body=body):
            try:
                body(session, rows[name])
            except Failure as failure:
                raise Failure(f"{name}: {failure}")
        status = run_session(binary, "tumbrill-ways-", held)
        if status:
            return status
        print(f"{name}: as its row says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
