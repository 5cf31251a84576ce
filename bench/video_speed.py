#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How fast --video writes: seconds of video per second of encoding.

A headless run of the title screen and the built-in demo is written as MP4,
WebM and GIF; beside it Debian's ffmpeg encodes the same frames from a raw
file (the run's MP4 decoded, with the run's --wav as the sound) with the
same codec settings: the floor the encoders set, without the game. The ratio
game / ffmpeg is the figure in docs/performance.md; near 1, the game costs
nothing beside the encoder.

Usage: video_speed.py PATH_TO_TUMBRILL [SECONDS]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 960, 720
# The settings of src/backends/video/ffmpeg_video.cpp, as ffmpeg's options.
FLOORS = {
    "mp4": ["-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-g", "120", "-c:a", "aac", "-b:a", "128k"],
    "webm": ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-crf", "30", "-b:v", "0",
             "-row-mt", "1", "-threads", "8", "-g", "120", "-c:a", "libopus", "-b:a", "96k"],
}


def timed(command, folder):
    start = time.monotonic()
    subprocess.run(command, cwd=folder, check=True, timeout=3600, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 25
    folder = tempfile.mkdtemp(prefix="tumbrill-video-speed-")
    try:
        with open(os.path.join(folder, "run.txt"), "w") as f:
            f.write(f"at {seconds} close\n")
        run = [binary, "--headless", "--script", "run.txt"]
        timed(run + ["--wav", "run.wav"], folder)
        print(f"{seconds:.0f} s of the title screen and the demo at {WIDTH} x {HEIGHT}, 60 frames a second")
        print(f"{'':6s} {'tumbrill':>10s} {'ffmpeg':>10s} {'ratio':>6s} {'bytes':>10s}  (video s per encoding s)")
        for kind in ("mp4", "webm", "gif"):
            game = seconds / timed(run + ["--video", f"run.{kind}"], folder)
            size = os.path.getsize(os.path.join(folder, f"run.{kind}"))
            if kind not in FLOORS:
                print(f"{kind:6s} {game:10.2f} {'':>10s} {'':>6s} {size:10d}")
                continue
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", f"run.{kind}", "-f", "rawvideo", "-pix_fmt",
                            "yuv420p", "raw.yuv"], cwd=folder, check=True, timeout=3600)
            floor = seconds / timed(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                     f"{WIDTH}x{HEIGHT}", "-r", "60", "-i", "raw.yuv", "-i", "run.wav",
                                     *FLOORS[kind], f"floor.{kind}"], folder)
            os.remove(os.path.join(folder, "raw.yuv"))
            print(f"{kind:6s} {game:10.2f} {floor:10.2f} {game / floor:6.2f} {size:10d}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
