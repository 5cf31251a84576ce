#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures the time from a key going down to the changed picture in a real
window (Xvfb), with and without --responsive: taps of Left and Right in turn
while the first piece of a game falls, each sent through XTEST the moment it
is timed, and the moment the moved piece reaches the window from the
preloaded move_probe. Prints the median and range of each mode.

Usage: measure_latency.py PATH_TO_TUMBRILL PATH_TO_libmove_probe.so [PRESSES]
"""

import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "real_window"))
from real_window_test import SKIP, Session  # noqa: E402

TAP_SECONDS = 0.03   # a short tap, as players give
GAP_SECONDS = 0.35   # between taps: the move of one shows before the next


class Keys:
    """Key events through XTEST, sent at once."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def send(self, name, down):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XFlush(self.display)


def measure(binary, probe, presses, responsive):
    session = Session(binary, tempfile.mkdtemp(prefix="tumbrill-latency-"))
    try:
        problem = session.start_xvfb()
        if problem:
            return problem
        read_end, write_end = os.pipe()
        env = session.env(LD_PRELOAD=probe, TUMBRILL_PROBE_FD=str(write_end))
        log = open(os.path.join(session.folder, "game.log"), "w")
        args = [binary, "--trace", "trace.jsonl", "--scale", "2", "--square-pixels"]
        if responsive:
            args.append("--responsive")
        session.game = subprocess.Popen(args, cwd=session.folder, env=env, stdout=log, stderr=log,
                                        pass_fds=(write_end,))
        session.processes.append(session.game)
        os.close(write_end)
        moves = []

        def read_moves():
            with os.fdopen(read_end) as f:
                for line in f:
                    ns, left, right = line.split()
                    moves.append((int(ns) / 1e9, int(left), int(right)))

        reader = threading.Thread(target=read_moves, daemon=True)
        reader.start()
        window = session.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tumbrill$").split()[0]
        for _ in range(50):
            if subprocess.run(["xdotool", "windowfocus", "--sync", window], env=session.env(),
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        session.wait_for_screen("menu", timeout=30)
        time.sleep(0.3)
        session.press("Return")
        session.wait_for(lambda e: any(x["event"] == "tick" for x in e), "the first tick")
        time.sleep(0.3)
        keys = Keys(session.display)
        latencies = []
        for i in range(presses):
            key = "Left" if i % 2 == 0 else "Right"
            seen = len(moves)
            before = moves[-1] if moves else None
            start = time.monotonic()
            keys.send(key, True)
            time.sleep(TAP_SECONDS)
            keys.send(key, False)
            time.sleep(GAP_SECONDS)
            for at, left, right in moves[seen:]:
                if before and left > 0 and ((key == "Left" and left < before[1]) or (key == "Right" and right > before[2])):
                    latencies.append(at - start)
                    break
            else:
                latencies.append(None)  # the tap was lost, or the piece was at a wall
        return latencies
    finally:
        session.stop()


def main():
    binary, probe = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    presses = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    for responsive in (False, True):
        result = measure(binary, probe, presses, responsive)
        if isinstance(result, str):
            print(f"SKIPPED: {result}")
            return SKIP
        shown = [1000 * x for x in result if x is not None]
        name = "responsive" if responsive else "default"
        if not shown:
            print(f"{name}: no tap reached the picture")
            continue
        print(f"{name}: {len(shown)} of {len(result)} taps of {1000 * TAP_SECONDS:.0f} ms moved the piece; "
              f"key down to picture: median {statistics.median(shown):.0f} ms, "
              f"range {min(shown):.0f}-{max(shown):.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
