# SPDX-License-Identifier: MIT
"""Writes the large inputs whose peak memory ./benchmark measures.

    large_inputs.py FOLDER

FOLDER/large.rec: a recording of about 30 MB (games of 5000 ticks each);
FOLDER/large.script: a script of about 33 MB of taps in time order, which
closes the window at 0.5 s, so that the run measures the reading alone;
FOLDER/close.script: the window closed at 0.5 s.
"""
import os
import random
import sys

RECORDING_BYTES = 30_000_000
SCRIPT_BYTES = 33_000_000


def main():
    folder = sys.argv[1]
    random.seed(1)
    with open(os.path.join(folder, "large.rec"), "w") as f:
        size = 0
        while size < RECORDING_BYTES:
            lines = ["tumbrill-recording 1 start-level 0\n"]
            for _ in range(5000):
                lines.append(f"{random.choice((0, 72, 75, 77, 80, 156))} {random.randint(1, 7)} {random.randint(1, 7)}\n")
            text = "".join(lines)
            f.write(text)
            size += len(text)
    with open(os.path.join(folder, "large.script"), "w") as f:
        f.write("at 0.5 close\n")
        size, t = 0, 1.0
        keys = ("Down", "Left", "Right", "Up", "Enter", "Space")
        while size < SCRIPT_BYTES:
            line = f"at {t:.2f} tap {random.choice(keys)}\n"
            f.write(line)
            size += len(line)
            t += 0.1
    with open(os.path.join(folder, "close.script"), "w") as f:
        f.write("at 0.5 close\n")


main()
