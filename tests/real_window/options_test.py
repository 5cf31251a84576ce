#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The options screen (F1) in a real X window during a game: the game stands
still while it shows; A is bound to Left and the volume turned down to 30 %,
and Save makes both hold at once: A moves the falling piece left at the next
tick, and the landing cue after it plays at 30 % of the one before, in the
samples SDL's disk driver wrote. The settings file has both. Exit status 0:
passed; 1: failed; 77: no Xvfb here.

Usage: options_test.py PATH_TO_TUMBRILL
"""

import os
import struct
import sys
import time

from real_window_test import check, run_session

BYTES_A_SECOND = 48000 * 2


def ticks(events):
    return [e for e in events if e["event"] == "tick"]


def landings(events):
    return sum(e["event"] == "landing" for e in events)


def sound_bytes(session):
    path = os.path.join(session.folder, "audio.raw")
    return os.path.getsize(path) if os.path.exists(path) else 0


def peak(session, start, end):
    """The loudest sample the disk driver wrote between two byte offsets."""
    with open(os.path.join(session.folder, "audio.raw"), "rb") as f:
        f.seek(start)
        data = f.read(max(0, end - start))
    samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
    return max((abs(s) for s in samples), default=0)


def land_a_piece(session):
    """Drops the falling piece until it lands and its cue has played: the
    sound file's offsets before and after."""
    before = landings(session.events())
    start = sound_bytes(session)
    session.xdotool("keydown", "Down")
    try:
        session.wait_for(lambda e: landings(e) > before, "a landing", 30)
    finally:
        session.xdotool("keyup", "Down")
    time.sleep(0.6)  # the cue is a fraction of a second
    return start, sound_bytes(session)


def options_take_hold(session):
    session.start_game()
    window = session.xdotool("search", "--sync", "--name", "^Tumbrill$").split()[0]
    session.wait_for_screen("menu", timeout=30)
    time.sleep(0.3)
    session.press("Return")
    at = session.wait_for_screen("game")
    session.wait_for(lambda e: len(ticks(e[at:])) >= 5, "the first ticks")
    start, end = land_a_piece(session)
    loud = peak(session, start, end)
    check(loud > 4000, f"the landing cue before the change peaked at {loud}")

    session.press("F1")
    time.sleep(0.5)
    still = session.events()
    session.press("Return")  # the key for Left, the first line
    session.press("a")
    for _ in range(7):  # down to the volume
        session.press("Down")
    for _ in range(7):  # 100 % down to 30 %
        session.press("Left")
    time.sleep(0.5)
    check(ticks(session.events()) == ticks(still), "the game went on under the options screen")
    for _ in range(9):  # down to Save
        session.press("Down")
    saved_at = sound_bytes(session)
    session.press("Return")
    time.sleep(0.3)
    title = session.xdotool("getwindowname", window).strip()
    check(title == "Tumbrill: Options saved", f"the title after Save: {title!r}")

    # A, bound to Left, moves the piece at the next tick.
    before = ticks(session.events())
    session.press("a", 0.1)
    def after_the_move(events):
        later = ticks(events)[len(before):]
        return next((later[i + 1] for i in range(len(later) - 1) if later[i]["key"] == 75), None)
    moved = after_the_move(session.wait_for(after_the_move, "A to move the piece", 5))
    check(moved["pieceX"] == before[-1]["pieceX"] - 1,
          f"A left the piece at column {moved['pieceX']}, not {before[-1]['pieceX'] - 1}")
    # The game's clock stood still under the screen: it goes on from the
    # step of the last tick before it.
    last, following = ticks(still)[-1], ticks(session.events())[len(ticks(still))]
    check(following["step"] - last["step"] <= 3,
          f"the clock went on {following['step'] - last['step']} steps under the options screen")

    # The next cue at 30 % of the first one's level.
    start, end = land_a_piece(session)
    quiet = peak(session, max(start, saved_at + BYTES_A_SECOND // 10), end)
    check(0.25 <= quiet / loud <= 0.35, f"the cue after the change peaked at {quiet}, {quiet / loud:.2f} of {loud}")
    print(f"A moved the piece at once; the cue peaked at {quiet / loud:.2f} of its level before")

    with open(os.path.join(session.folder, "config", "tumbrill", "tumbrill.toml")) as f:
        text = f.read()
    for line in ('left = ["A"]', "volume = 30"):
        check(line in text, f"the settings file lacks {line!r}: {text!r}")


def main():
    status = run_session(os.path.abspath(sys.argv[1]), "tumbrill-options-", options_take_hold)
    if status == 0:
        print("passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
