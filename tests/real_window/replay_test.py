#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The replay controls in a real X window, on a recording of two games.

Starts its own Xvfb and runs `tumbrill --demo games.rec --demo-exit`; once
the demo starts it pauses (nothing the game does moves on), steps one tick
at a time, plays at 4 x (the clock runs some four times as fast as at 1 x:
generous bounds), goes to the next game and lets it end, after which the
program ends. The title tells game n of N, the speed and the pause. Exit
status 0: passed; 1: failed; 77: this machine cannot run Xvfb.

Usage: replay_test.py PATH_TO_TUMBRILL
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from real_window_test import STEP_SECONDS, check, run_session  # noqa: E402

RECORDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runs", "game", "games.rec")


def ticks(events):
    return sum(1 for e in events if e["event"] == "tick")


def demos(events):
    return sum(1 for e in events if e["event"] == "screen" and e["name"] == "demo")


def title(session):
    window = session.xdotool("search", "--name", "^Tumbrill").split()[0]
    return session.xdotool("getwindowname", window).strip()


def clock_rate(session, seconds):
    """Clock steps of the game per real second, over `seconds`."""
    def last_step():
        events = session.events()
        return events[-1]["step"] if events else 0
    before, start = last_step(), time.monotonic()
    time.sleep(seconds)
    return (last_step() - before) / (time.monotonic() - start)


def check_controls(session):
    shutil.copy(RECORDING, os.path.join(session.folder, "games.rec"))
    session.start_game("--demo", "games.rec", "--demo-exit")
    session.wait_for(lambda events: ticks(events) >= 5 and demos(events) == 1, "the first recorded game", 60)
    check("game 1 of 2" in title(session) and "1x" in title(session), f"the title: {title(session)}")

    session.press("space")
    time.sleep(0.5)
    paused = session.events()
    time.sleep(1.5)
    check(session.events() == paused, "the game went on while the replay was paused")
    check("paused" in title(session), f"the title of a paused replay: {title(session)}")
    for step in range(2):
        session.press("Right")
        session.wait_for(lambda events: ticks(events) > ticks(paused), "a step", 10)
        time.sleep(0.8)
        stepped = session.events()
        check(ticks(stepped) == ticks(paused) + 1, f"a step made {ticks(stepped) - ticks(paused)} ticks, not 1")
        paused = stepped

    session.press("space")
    normal = clock_rate(session, 2.0)
    session.press("Up")
    session.press("Up")
    check("4x" in title(session), f"the title at 4x: {title(session)}")
    fast = clock_rate(session, 2.0)
    print(f"clock steps per second: {normal:.1f} at 1x (the PC's {1 / STEP_SECONDS:.1f}), {fast:.1f} at 4x")
    check(0.6 < normal * STEP_SECONDS < 1.4, f"at 1x the clock made {normal:.1f} steps a second")
    check(2.5 < fast / normal < 5.5, f"4x ran the clock {fast / normal:.2f} times as fast as 1x")

    first = session.events()
    session.press("Next")
    session.wait_for(lambda events: demos(events) == 2, "the second game after Page Down", 10)
    check("game 2 of 2" in title(session), f"the title in the second game: {title(session)}")
    # At 4 x the second game plays to its end, and --demo-exit ends the program.
    deadline = time.monotonic() + 120
    while session.game.poll() is None and time.monotonic() < deadline:
        time.sleep(0.2)
    check(session.game.returncode == 0, f"after the last game the program should end, status {session.game.returncode}")
    check(demos(session.events()) == 2 and ticks(session.events()) > ticks(first), "the second game was not played")


def main():
    status = run_session(os.path.abspath(sys.argv[1]), "tumbrill-replay-", check_controls)
    if status == 0:
        print("replay controls: passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
