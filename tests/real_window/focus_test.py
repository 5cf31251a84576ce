#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A game in a real X window loses the focus to another window for a few
seconds: the game stands still (no tick, its clock steps on from where they
stopped), the title says it is paused, the process rests, and the game goes
on when the focus comes back. Then the same with the window never focused:
the game runs as ever. Exit status 0: passed; 1: failed; 77: no Xvfb here.

Usage: focus_test.py PATH_TO_TUMBRILL
"""

import os
import subprocess
import sys
import tempfile
import time

from real_window_test import SKIP, Failure, Session, check

AWAY_SECONDS = 4


def ticks(events):
    return [e for e in events if e["event"] == "tick"]


def window_of(session, name):
    return session.xdotool("search", "--sync", "--name", name).split()[0]


def main():
    session = Session(os.path.abspath(sys.argv[1]), tempfile.mkdtemp(prefix="tumbrill-focus-"))
    try:
        problem = session.start_xvfb()
        if problem:
            print(f"SKIPPED: {problem}")
            return SKIP
        session.start_game()
        game_window = window_of(session, "^Tumbrill$")
        session.wait_for_screen("menu", timeout=30)
        time.sleep(0.3)
        session.press("Return")
        at = session.wait_for_screen("game")
        session.wait_for(lambda e: len(ticks(e[at:])) >= 20, "twenty ticks")

        other = subprocess.Popen(["xmessage", "-name", "other", "-title", "other", "another window"],
                                 env=session.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.processes.append(other)
        other_window = window_of(session, "^other$")
        session.xdotool("windowfocus", "--sync", other_window)
        time.sleep(0.5)  # the focus event reaches the game
        check(session.xdotool("getwindowname", game_window).strip() == "Tumbrill (paused)",
              "the title does not say that the game is paused")
        before = session.events()
        cpu = session.cpu_share(AWAY_SECONDS)
        during = session.events()
        check(during == before, f"{len(during) - len(before)} events while the window had no focus")
        check(cpu < 0.02, f"the paused game took {100 * cpu:.2f} % of a core")

        session.xdotool("windowfocus", "--sync", game_window)
        after = session.wait_for(lambda e: len(ticks(e)) > len(ticks(before)) + 5, "ticks after the pause")
        check(session.xdotool("getwindowname", game_window).strip() == "Tumbrill", "the title still says paused")
        last, following = ticks(before)[-1], ticks(after)[len(ticks(before))]
        gap = following["step"] - last["step"]
        check(gap <= 3, f"the clock went on {gap} steps across the pause of {AWAY_SECONDS} s")
        print(f"paused {AWAY_SECONDS} s: no events, CPU {100 * cpu:.2f} % of a core, "
              f"{gap} clock steps from the last tick before to the first after")
        session.stop()

        # A window that never had the focus (no window manager gives it
        # one, nobody asked) does not pause when another window takes it.
        session = Session(session.binary, tempfile.mkdtemp(prefix="tumbrill-focus-"))
        problem = session.start_xvfb()
        check(problem is None, f"the second Xvfb: {problem}")
        # The other window has the focus before the game starts, so that the
        # game's window never gets it.
        other = subprocess.Popen(["xmessage", "-name", "other", "-title", "other", "another window"],
                                 env=session.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.processes.append(other)
        session.xdotool("windowfocus", "--sync", window_of(session, "^other$"))
        log = open(os.path.join(session.folder, "game.log"), "w")
        session.game = subprocess.Popen([session.binary, "--trace", "trace.jsonl", "--scale", "2"],
                                        cwd=session.folder, env=session.env(), stdout=log, stderr=log)
        session.processes.append(session.game)
        game_window = window_of(session, "^Tumbrill$")
        session.wait_for_screen("menu", timeout=30)
        steps = [e["step"] for e in session.events()]
        time.sleep(2)
        later = [e["step"] for e in session.events()]
        check(later[-1] - steps[-1] >= 20, "a window that never had the focus stopped: " +
              session.xdotool("getwindowname", game_window).strip())
        print("a window that never had the focus ran on")
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        session.stop()
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
