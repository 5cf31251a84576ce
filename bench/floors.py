# SPDX-License-Identifier: MIT
"""The game at rest beside the floor (floor.cpp), for ./benchmark.

    floors.py PROBE FLOOR ROUNDS OUT GAME [BEFORE-GAME]

Runs on the X display in DISPLAY with the sound driver in SDL_AUDIODRIVER.
Each round measures every case once, in turn, so that a change in the
machine's load falls on all of them alike; the figures are the medians of
the rounds. The game's cases are reached with keys sent by xdotool: the
title screen as it starts, a paused game (Enter, then P), a game left to
itself (Enter). Writes OUT as "name value" lines: the share of a core of
each case (cpu_<case>).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SETTLE_S = 4  # past the second after the last key in which the sound card stays open
MEASURE_S = 6


def press(key):
    """Holds a key for a few clock steps: the menu and the game look at the
    keyboard's port once a step, and a tap between two looks goes unseen."""
    subprocess.run(["xdotool", "keydown", key])
    time.sleep(0.2)
    subprocess.run(["xdotool", "keyup", key])


def keys(state):
    """Sends the keys that bring a freshly started game into `state`."""
    if state == "title":
        return
    found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--name", "^Tumbrill$"],
                           capture_output=True, text=True).stdout.split()
    if not found:
        return
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]])
    time.sleep(0.5)
    press("Return")
    if state == "paused":
        time.sleep(0.5)
        press("p")


def watch(probe, command, state, home, base=None, settle=SETTLE_S):
    env = dict(base or os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data")
    sender = threading.Thread(target=keys, args=(state,))
    run = subprocess.Popen([probe, "watch", "--settle", str(settle), "--measure", str(MEASURE_S), "--"] + command,
                           stdout=subprocess.PIPE, text=True, env=env, cwd=home)
    sender.start()
    out, _ = run.communicate()
    sender.join()
    values = dict(line.split() for line in out.splitlines() if line.strip())
    return float(values["cpu_share"])


def main():
    probe, floor, game = (os.path.abspath(path) for path in (sys.argv[1], sys.argv[2], sys.argv[5]))
    rounds, out = sys.argv[3:5]
    before = os.path.abspath(sys.argv[6]) if len(sys.argv) > 6 else None
    # The floor's pictures: the title's selection bar recoloured every clock
    # step, a falling piece a row lower about every fourth step, nothing
    # while paused.
    cases = {
        "floor_title_audio": ([floor, "--audio", "--rows", "26"], "title"),
        "floor_title": ([floor, "--rows", "26"], "title"),
        "floor_paused": ([floor, "--rows", "0"], "title"),
        "floor_idle": ([floor, "--rows", "26", "--every", "4"], "title"),
    }
    for name, binary in (("game", game), ("before", before)):
        if binary:
            for state in ("title", "paused", "idle"):
                cases[f"{name}_{state}"] = ([binary], state)
    shares = {name: [] for name in cases}
    with tempfile.TemporaryDirectory() as home:
        for _ in range(int(rounds)):
            for name, (command, state) in cases.items():
                shares[name].append(watch(probe, command, state, home))
    with open(out, "w") as f:
        for name, values in shares.items():
            f.write(f"cpu_{name} {statistics.median(values)}\n")


if __name__ == "__main__":
    main()
