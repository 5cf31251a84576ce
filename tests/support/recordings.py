# SPDX-License-Identifier: MIT
"""The recordings the script tests play, judge and send: the two games of
tests/runs/game/games.rec, its first game alone, the same games in other
bytes, and a game changed so that no keyboard could have played it."""

import os

GAMES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "runs", "game", "games.rec")


def games():
    """The text of games.rec: two games, each under its header."""
    with open(GAMES_FILE) as f:
        return f.read()


def first_game(text):
    """The recording's first game alone, its header with it."""
    return text[: text.index("tumbrill-recording", 1)]


def variant(text, n):
    """The same games in other bytes: n blanks after the first header."""
    end = text.index("\n")
    return text[:end] + " " * n + text[end:]


def forged(text):
    """The recording with scan code 250 at game 1's tick 5, a code the
    keyboard never passes on: --verify and the server refuse it."""
    lines = text.splitlines(keepends=True)
    lines[5] = "250 " + " ".join(lines[5].split()[1:]) + "\n"
    return "".join(lines)
