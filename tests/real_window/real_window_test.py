#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game in a real X window, played with real key events.

Starts its own Xvfb, runs tumbrill on SDL's x11 video driver with SDL's disk
audio driver, and drives it with xdotool as a player would: the menu goes idle
until the demo starts, a key stops the demo, the menu is walked, a game is
played and quit, a second game is played to its end with a name entered, the
high scores are shown and the program is left through Exit; then, under an
Xvfb of its own, a game ends and its Xvfb is killed while a name is typed. It checks the
window's screenshots (the game's own F12 key) against the headless back end's
picture of the same screen, the sound file for the cues that were due, the
saved hiscore.hi, and that the demo gives the same events as a headless replay
at one clock step a tick. It prints the CPU the game used while resting on each
screen. Exit status 0: passed; 1: failed; 77: this machine cannot run Xvfb.

Usage: real_window_test.py PATH_TO_TUMBRILL
"""

import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
STEP_SECONDS = 65536 / 1193180
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import Failure, check, read_indexed_png  # noqa: E402,F401


def differing_pixels(a_path, b_path):
    wa, ha, a, pa = read_indexed_png(a_path)
    wb, hb, b, pb = read_indexed_png(b_path)
    check((wa, ha) == (wb, hb) == (320, 200), "screenshots are not 320 x 200")
    check(pa == pb, "the screenshots were taken through different palettes")
    return [(x, y) for y in range(200) for x in range(320) if a[y][x] != b[y][x]]


# --- the display and the game -------------------------------------------------

def give_focus(window, env, what):
    """Gives the window the focus (`what` names it in the failure); a window
    that is still being mapped refuses it for a moment."""
    for _ in range(50):
        if subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True,
                          timeout=30).returncode == 0:
            return
        time.sleep(0.1)
    raise Failure(f"the window would not take {what}")


class Session:
    def __init__(self, binary, folder):
        self.binary, self.folder = binary, folder
        self.processes = []
        self.display = None
        self.game = None

    def start_xvfb(self):
        if not shutil.which("Xvfb") or not shutil.which("xdotool"):
            return "Xvfb or xdotool is not installed"
        # Xvfb picks a free display itself and writes its number into the
        # pipe once it listens, so that test runs side by side never meet.
        # Only its own socket, not a TCP port; and no reset of the server
        # when the game, its last client, leaves, since an xdotool call that
        # meets the reset cannot open the display.
        log = open(os.path.join(self.folder, "xvfb.log"), "w")
        reading, writing = os.pipe()
        try:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0", "1280x1024x24", "-noreset",
                                     "-nolisten", "tcp"], stdout=log, stderr=log, pass_fds=(writing,))
        finally:
            os.close(writing)
        self.processes.append(xvfb)
        with os.fdopen(reading) as pipe:
            ready, _, _ = select.select([pipe], [], [], 30)
            number = pipe.readline().strip() if ready else ""
        if not number.isdigit():
            xvfb.poll()
            if xvfb.returncode is not None:
                return f"Xvfb exited with status {xvfb.returncode}"
            return "Xvfb did not come up"
        self.display = f":{number}"
        return None

    def env(self, **extra):
        # The player's own folders are scratch ones, so that no settings of
        # the machine's user are read or written.
        env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.path.join(self.folder, "audio.raw"),
                   HOME=os.path.join(self.folder, "home"), XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                   XDG_DATA_HOME=os.path.join(self.folder, "data"))
        env.update(extra)
        return env

    # `title`: the window's title, as a pattern (a replay's tells its game).
    def start_game(self, *args, title="^Tumbrill$"):
        log = open(os.path.join(self.folder, "game.log"), "w")
        self.game = subprocess.Popen([self.binary, "--trace", "trace.jsonl", "--scale", "2", *args],
                                     cwd=self.folder, env=self.env(), stdout=log, stderr=log)
        self.processes.append(self.game)
        window = self.xdotool("search", "--sync", "--onlyvisible", "--name", title).split()[0]
        give_focus(window, self.env(), "the keyboard focus")

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, f"xdotool {' '.join(args)} failed: {result.stderr}")
        return result.stdout

    # Holds a key long enough for loops that look at the keyboard once a
    # clock step (54.9 ms), and short enough that the menu's 0.1 s wait after
    # a move sees it released.
    def press(self, key, hold=0.07):
        self.xdotool("keydown", key)
        time.sleep(hold)
        self.xdotool("keyup", key)
        time.sleep(0.08)

    def events(self):
        path = os.path.join(self.folder, "trace.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [json.loads(line) for line in f if line.endswith("\n")]

    def wait_for(self, predicate, what, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.game.poll() is None, f"the game ended while waiting for {what}")
            events = self.events()
            if predicate(events):
                return events
            time.sleep(0.05)
        raise Failure(f"timed out waiting for {what}")

    # Chooses a menu item: Up held walks to the first item, then Down steps
    # on. A step lost to timing leaves the selection short, on "Start
    # Level", where Enter does nothing, so the walk is simply tried again.
    def choose(self, item, screen, after, attempts=4):
        for _ in range(attempts):
            self.xdotool("keydown", "Up")
            time.sleep(0.6)
            self.xdotool("keyup", "Up")
            time.sleep(0.15)
            for _ in range(item - 1):
                self.press("Down")
                time.sleep(0.1)
            self.press("Return")
            try:
                return self.wait_for_screen(screen, after, timeout=3)
            except Failure:
                continue
        raise Failure(f"menu item {item} would not open the {screen} screen")

    def wait_for_screen(self, name, after=0, timeout=60):
        def seen(events):
            return any(e["event"] == "screen" and e["name"] == name for e in events[after:])
        return len(self.wait_for(seen, f"the {name} screen", timeout))

    def cpu_seconds(self):
        with open(f"/proc/{self.game.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS

    def cpu_share(self, seconds):
        before, start = self.cpu_seconds(), time.monotonic()
        time.sleep(seconds)
        return (self.cpu_seconds() - before) / (time.monotonic() - start)

    # With no hiscore.hi in the folder it starts in, the game keeps its
    # scores in the data folder and its screenshots in the pictures folder.
    def pictures(self):
        folder = os.path.join(self.folder, "home", "Pictures", "Tumbrill")
        return {n for n in os.listdir(folder) if n.startswith("tumbrill-")} if os.path.isdir(folder) else set()

    def score_file(self):
        return os.path.join(self.folder, "data", "tumbrill", "hiscore.hi")

    def screenshot(self):
        existing = self.pictures()
        self.press("F12", 0.06)
        for _ in range(100):
            new = self.pictures() - existing
            if new:
                time.sleep(0.1)
                return os.path.join(self.folder, "home", "Pictures", "Tumbrill", new.pop())
            time.sleep(0.05)
        raise Failure("F12 wrote no screenshot")

    def print_logs(self):
        for name in ("game.log", "xvfb.log"):
            path = os.path.join(self.folder, name)
            if os.path.exists(path):
                print(f"--- {name}:\n{open(path).read()}")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def headless(binary, folder, script, *args):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "script.txt"), "w") as f:
        f.write(script)
    result = subprocess.run([binary, "--headless", "--script", "script.txt", "--max-seconds", "200", *args],
                            cwd=folder, capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, f"headless run failed ({result.returncode}): {result.stderr}")


def comparable(event):
    # The clock step an event came at, and the steps a wait took: in real
    # time a busy machine may end a wait a step late (checked apart).
    return {k: v for k, v in event.items() if k not in ("step", "steps")}


def demo_events(events):
    start = next(i for i, e in enumerate(events) if e["event"] == "screen" and e["name"] == "demo")
    end = next((i for i in range(start + 1, len(events)) if events[i]["event"] == "screen"), len(events))
    return events[start + 1:end]


def inside_bars(x, y):
    # The outer outlines of the four menu bars, whose colour pulses.
    bars = [(112, 132, 213, 145), (97, 146, 222, 159), (97, 160, 222, 173), (135, 176, 178, 189)]
    return any(x1 <= x <= x2 and y1 <= y <= y2 for x1, y1, x2, y2 in bars)


def tone_frequencies(path, rate=48000):
    """The frequencies of the tones in a 16-bit mono recording: runs of at
    least two equal periods between rising zero crossings."""
    with open(path, "rb") as f:
        data = f.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
    rising = [i for i in range(1, len(samples)) if samples[i - 1] < -500 <= 500 <= samples[i] or
              (samples[i - 1] < 0 <= samples[i] and abs(samples[i] - samples[i - 1]) > 1000)]
    periods = [(b - a, a) for a, b in zip(rising, rising[1:])]
    found, run = set(), []
    for period, start in periods + [(0, 0)]:
        if run and abs(period - run[0]) <= max(2, run[0] * 0.03):
            run.append(period)
            continue
        if len(run) >= 2:
            found.add(rate * len(run) / sum(run))
        run = [period]
    return found


# From the menu, a game at a higher level with Down held, which ends
# quickly: the index of the game-over screen's trace event.
def play_quickly_to_the_end(session, menu_at):
    session.press("Down")
    session.xdotool("keydown", "Right")
    time.sleep(2.6)
    session.xdotool("keyup", "Right")
    game_at = session.choose(1, "game", menu_at)
    session.xdotool("keydown", "Down")
    over_at = session.wait_for_screen("game over", after=game_at, timeout=120)
    session.xdotool("keyup", "Down")
    return over_at


def play(session, figures):
    session.start_game()
    menu_at = session.wait_for_screen("menu", timeout=20)
    time.sleep(0.5)  # the title screen is drawn after its trace line
    title_shot = session.screenshot()
    figures["title screen"] = session.cpu_share(8)

    # Fifteen idle seconds start the demo; a key stops it.
    session.wait_for_screen("demo", timeout=30)
    time.sleep(1)
    figures["demo"] = session.cpu_share(8)
    session.press("space")
    after_demo = session.wait_for_screen("menu", after=menu_at)

    # A game at level 0: rest, move, rotate, drop, then quit with Q and Y.
    game_at = session.choose(1, "game", after_demo)
    session.wait_for(lambda e: sum(x["event"] == "tick" for x in e[game_at:]) > 3, "the first ticks")
    figures["game without keys"] = session.cpu_share(6)
    for key in ("Left", "Right", "Up", "Up"):
        session.press(key, 0.1)
    landings = sum(e["event"] == "landing" for e in session.events())
    session.xdotool("keydown", "Down")
    session.wait_for(lambda e: sum(x["event"] == "landing" for x in e) > landings, "a landing", 30)
    session.xdotool("keyup", "Down")
    time.sleep(0.3)
    session.press("q")
    time.sleep(0.3)
    session.press("y")
    menu_again = session.wait_for_screen("menu", after=game_at)

    # A game at a higher level with Down held ends quickly; the score is
    # entered.
    over_at = play_quickly_to_the_end(session, menu_again)
    time.sleep(0.5)
    session.xdotool("type", "--delay", "120", "Xena")
    session.press("Return")
    session.wait_for_screen("high scores", after=over_at)
    time.sleep(0.5)
    figures["high-score screen"] = session.cpu_share(5)
    session.press("space")
    time.sleep(1.0)
    session.press("n")
    menu_last = session.wait_for_screen("menu", after=over_at)

    # The table from the menu, then Exit.
    session.choose(3, "high scores", menu_last)
    time.sleep(0.5)
    scores_shot = session.screenshot()
    session.press("space")
    session.wait_for_screen("menu", after=menu_last + 1)
    session.xdotool("keydown", "Down")
    time.sleep(0.6)
    session.xdotool("keyup", "Down")
    session.press("Return")
    status = session.game.wait(10)
    check(status == 0, f"the game exited with status {status}")
    return title_shot, scores_shot


def verify(session, binary, title_shot, scores_shot):
    folder = session.folder
    events = session.events()

    # The saved table holds the entered name and the game's score.
    check(not os.path.exists(os.path.join(folder, "hiscore.hi")), "the game wrote hiscore.hi into its folder")
    with open(session.score_file(), "rb") as f:
        table = f.read()
    check(len(table) == 147 and table[0] == 0xFD and table[5:7] == b"\x8c\x00", "hiscore.hi is not a score file")
    check(table[7:17] == b"Xena      ", f"rank 1 holds {table[7:17]!r}, not the typed name")
    score = struct.unpack("<i", table[17:21])[0]
    check(score > 0 and score % 4 == 0, f"rank 1 holds the score {score}")

    # The window shows what the headless back end draws.
    reference = os.path.join(folder, "headless")
    headless(binary, reference, "at 1.0 screenshot title.png\nat 1.5 close\n")
    off = [p for p in differing_pixels(title_shot, os.path.join(reference, "title.png")) if not inside_bars(*p)]
    check(not off, f"the title screen differs from the headless picture at {off[:5]}")
    shutil.copy(session.score_file(), reference)
    headless(binary, reference, "at 1.0 down Down\nat 1.08 up Down\nat 1.5 down Down\nat 1.58 up Down\n"
             "at 2.0 down Enter\nat 2.08 up Enter\nat 4.0 screenshot scores.png\nat 4.5 close\n")
    off = differing_pixels(scores_shot, os.path.join(reference, "scores.png"))
    check(not off, f"the high-score screen differs from the headless picture at {off[:5]}")

    # The demo in the window gives the headless replay's events, a clock
    # step a tick.
    replay = os.path.join(folder, "replay")
    headless(binary, replay, "at 90 close\n", "--trace", "trace.jsonl")
    with open(os.path.join(replay, "trace.jsonl")) as f:
        reference_demo = demo_events([json.loads(line) for line in f])
    window_demo = demo_events(events)
    check(len(window_demo) > 50, "the demo in the window was too short to compare")
    for i, (seen, expected) in enumerate(zip(window_demo, reference_demo)):
        if comparable(seen) != comparable(expected):
            raise Failure(f"demo event {i} differs: window {seen}, headless {expected}")
    # A wait never ends early, and only now and then a step late.
    waits = [(seen["steps"], expected["steps"]) for seen, expected in zip(window_demo, reference_demo)
             if seen["event"] == "wait"]
    late = sum(seen > expected for seen, expected in waits)
    print(f"demo waits: {len(waits)}, {late} of them a step late")
    check(all(seen >= expected for seen, expected in waits) and late <= len(waits) // 4,
          f"the demo's waits took other steps than the headless ones (window, headless): {waits}")
    ticks = [e for e in window_demo if e["event"] == "tick"]
    plain = [b["step"] - a["step"] for a, b in zip(ticks, ticks[1:]) if a["key"] not in (72, 75, 77)]
    plain = [d for d in plain if d <= 3]  # landings in between take longer
    spans = {d: plain.count(d) for d in sorted(set(plain))}
    print(f"plain demo ticks: {spans} (clock steps: ticks)")
    # On a busy machine the game now and then comes late to a clock step
    # and its tick takes one more; a game slower than the clock takes more
    # on most ticks.
    check(plain and min(plain) >= 1 and sum(d > 1 for d in plain) <= len(plain) // 4,
          f"plain demo ticks lasted {spans} steps")

    # The cues that were due sounded through the audio device.
    cues = {e["name"] for e in events if e["event"] == "cue"}
    check({"rotate", "land"} <= cues, f"cues played: {cues}")
    tones = tone_frequencies(os.path.join(folder, "audio.raw"))
    for hertz, cue in ((440, "rotate"), (330, "rotate"), (220, "land"), (250, "land")):
        check(any(abs(t - hertz) <= 20 for t in tones), f"no {hertz} Hz tone of the {cue} cue in the sound file")


def display_lost_during_name_entry(binary):
    """The X server killed while a name is typed: the game saves the table
    with the name typed so far, says why it ends, and ends with status 1."""
    folder = tempfile.mkdtemp(prefix="tumbrill-window-lost-")
    session = Session(binary, folder)
    try:
        problem = session.start_xvfb()
        check(problem is None, f"a second Xvfb would not start: {problem}")
        session.start_game()
        menu_at = session.wait_for_screen("menu", timeout=20)
        play_quickly_to_the_end(session, menu_at)
        time.sleep(0.5)
        session.xdotool("type", "--delay", "120", "Ab")
        time.sleep(0.5)
        xvfb = session.processes[0]
        xvfb.kill()
        xvfb.wait(10)
        try:
            status = session.game.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("the game went on after its display was lost")
        with open(os.path.join(folder, "game.log")) as f:
            log = f.read()
        check(status == 1, f"the game ended with status {status} when its display was lost: {log}")
        check("tumbrill: the display went away (the X server closed the connection); the game ends\n" in log,
              f"the game did not say why it ended: {log}")
        with open(session.score_file(), "rb") as f:
            table = f.read()
        check(table[7:17] == b"Ab        ", f"rank 1 holds {table[7:17]!r}, not the name typed so far")
        print("display lost during name entry: the table was saved")
    finally:
        session.stop()
        shutil.rmtree(folder, ignore_errors=True)


def run_session(binary, prefix, body):
    """body(session) on an Xvfb of its own: 0, 1 (saying why, with the logs) or SKIP."""
    folder = tempfile.mkdtemp(prefix=prefix)
    session = Session(binary, folder)
    try:
        problem = session.start_xvfb()
        if problem:
            print(f"SKIPPED: this machine cannot run the real-window test: {problem}")
            return SKIP
        body(session)
    except Failure as failure:
        print(f"FAILED: {failure}")
        session.print_logs()
        return 1
    finally:
        session.stop()
    shutil.rmtree(folder, ignore_errors=True)
    return 0


def main():
    binary = os.path.abspath(sys.argv[1])
    figures = {}

    def body(session):
        title_shot, scores_shot = play(session, figures)
        verify(session, binary, title_shot, scores_shot)
        display_lost_during_name_entry(binary)
    status = run_session(binary, "tumbrill-window-", body)
    if status != 0:
        return status
    print("CPU share of one core while resting:")
    for screen, share in figures.items():
        print(f"  {screen:20s} {100 * share:5.2f} %")
    print("real window: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
