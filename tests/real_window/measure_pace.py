#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures the pace of a game in a real window: a minute of play without
keys, counted from the event trace. Prints the ticks, the clock steps they
took and the CPU share. Usage: measure_pace.py PATH_TO_TUMBRILL [SECONDS]"""

import os
import sys
import tempfile
import time

from real_window_test import SKIP, STEP_SECONDS, Session


def main():
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    session = Session(os.path.abspath(sys.argv[1]), tempfile.mkdtemp(prefix="tumbrill-pace-"))
    try:
        problem = session.start_xvfb()
        if problem:
            print(f"SKIPPED: {problem}")
            return SKIP
        session.start_game()
        session.wait_for_screen("menu", timeout=20)
        time.sleep(0.5)
        session.press("Return")
        game_at = session.wait_for_screen("game")
        share = session.cpu_share(seconds)
        events = session.events()[game_at:]
    finally:
        session.stop()
    ticks = [e for e in events if e["event"] == "tick"]
    # Steps from one tick to the next while a piece falls without a key:
    # one each, but for the ticks that end in a landing.
    landed_after = set()
    for i, e in enumerate(events):
        if e["event"] == "landing":
            landed_after.add(sum(1 for x in events[:i] if x["event"] == "tick") - 1)
    spans = [b["step"] - a["step"] for i, (a, b) in enumerate(zip(ticks, ticks[1:])) if i not in landed_after]
    elapsed = ticks[-1]["step"] - ticks[0]["step"]
    print(f"{len(ticks)} ticks in {elapsed} clock steps ({elapsed * STEP_SECONDS:.1f} s), "
          f"{len(landed_after)} landings")
    print(f"falling: {len(spans)} ticks took {sum(spans)} steps: {sum(spans) / len(spans):.4f} steps a tick "
          f"(the clock's rate: 1)")
    print(f"ticks a minute while falling: {60 / STEP_SECONDS * len(spans) / sum(spans):.1f} "
          f"(clock steps a minute: {60 / STEP_SECONDS:.1f})")
    print(f"CPU: {100 * share:.2f} % of one core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
