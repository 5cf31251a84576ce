#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Videos of headless runs (--video), read back with Debian's ffprobe and ffmpeg.

A short game is played and recorded; its replay (--demo) is written as .mp4,
.webm and .gif, and each is checked for its codecs, frame size and length
(the replay's, from the trace), and for sound as long as the picture. A
scripted run with screenshots is written as video too: frame k of it is the
screenshot taken at k / 60 s, enlarged as the window shows it: exactly for
the GIF (whole pixels, the game's colours), by PSNR for the lossy codecs; in
a GIF, every frame around the high-score table (drawn while the colours are
black) too, and in the lossy formats the frames under the black and after it. Outputs that cannot be created or written fail the run, and so
does a video of no picture; a pipe takes a WebM or a GIF, not an MP4.

Usage: video_test.py PATH_TO_TUMBRILL
"""

import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import Failure, check, read_indexed_png  # noqa: E402

STEP_SECONDS = 65536 / 1193180
SCALE = 3
WIDTH, HEIGHT = 320 * SCALE, 240 * SCALE
# The lossy codecs at their settings keep the picture above these, beside
# the same picture with its colour at half resolution.
PSNR_BOUND = {"mp4": 35.0, "webm": 35.0}
CODECS = {"mp4": ["h264", "aac"], "webm": ["vp9", "opus"], "gif": ["gif"]}

# A short game: started, a piece moved, turned and dropped, then quit.
GAME = """\
at 1 down Enter
at 1.08 up Enter
at 2 down Left
at 2.5 up Left
at 3 down Up
at 3.1 up Up
at 4 down Down
at 5 up Down
at 6 down Q
at 7 up Q
at 8 type "y"
"""
# Frames whose moments are whole script times: k / 60 s.
SHOT_FRAMES = [60, 150, 243, 300, 360, 465]


def run(binary, folder, *args, status=0):
    result = subprocess.run([binary, *args], cwd=folder, capture_output=True, text=True, timeout=180)
    check(result.returncode == status,
          f"tumbrill {' '.join(args)}: status {result.returncode}, wanted {status}: {result.stderr}")
    return result


def probe(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, f"ffprobe cannot read {path}: {result.stderr}")
    return json.loads(result.stdout)


def decoded_frame(path, index):
    """Frame `index` of the file as rows of RGB bytes."""
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"select=eq(n\\,{index})", "-vsync", "0",
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                            capture_output=True, timeout=60)
    check(result.returncode == 0 and len(result.stdout) == WIDTH * HEIGHT * 3,
          f"{path}: frame {index} cannot be decoded: {result.stderr.decode(errors='replace')}")
    return result.stdout


def decoded_sound(path):
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "48000", "-"],
                            capture_output=True, timeout=60)
    check(result.returncode == 0, f"{path}: the sound cannot be decoded: {result.stderr.decode(errors='replace')}")
    return struct.unpack(f"<{len(result.stdout) // 2}h", result.stdout)


def wav_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack(f"<{(len(data) - 44) // 2}h", data[44:])


def colours(palette):
    return [palette[3 * i:3 * i + 3] for i in range(len(palette) // 3)]


def gif_picture(png, scale=SCALE):
    """The screenshot as the GIF shows it: whole pixels, rows repeated to 4:3."""
    _, _, rows, palette = read_indexed_png(png)
    rgb = colours(palette)
    out = bytearray()
    for y in range(240 * scale):
        row = rows[y * 200 // (240 * scale)]
        out += b"".join(rgb[v] * scale for v in row)
    return bytes(out)


def gif_frames(path):
    """Each frame of a GIF at 320 x 240, with the hundredth it starts at."""
    starts = [round(float(t) * 100) for t in subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "csv=p=0", path],
        capture_output=True, text=True, timeout=60).stdout.split()]
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24",
                          "-"], capture_output=True, timeout=60).stdout
    size = 320 * 240 * 3
    check(len(raw) == size * len(starts), f"{path}: {len(starts)} frames, {len(raw)} bytes decoded")
    return [(start, raw[i * size:(i + 1) * size]) for i, start in enumerate(starts)]


def window_picture(png):
    """The screenshot as the window shows it: rows and columns tripled, then
    the 600 rows smoothly to 720."""
    _, _, rows, palette = read_indexed_png(png)
    rgb = colours(palette)
    wide = [b"".join(rgb[v] * SCALE for v in row) for row in rows]
    out = bytearray()
    for y in range(HEIGHT):
        at = max(0.0, (y + 0.5) * 600 / HEIGHT - 0.5)
        first = min(int(at), 599)
        share = at - first
        a, b = wide[first // SCALE], wide[min(first + 1, 599) // SCALE]
        out += a if a == b else bytes(round(p * (1 - share) + q * share) for p, q in zip(a, b))
    return bytes(out)


def converted(data, source, target):
    return subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", source, "-s", f"{WIDTH}x{HEIGHT}",
                           "-i", "-", "-f", "rawvideo", "-pix_fmt", target, "-"],
                          input=data, capture_output=True, timeout=60, check=True).stdout


def through_yuv420(rgb):
    """The picture as the lossy formats carry it before any coding: colour at
    half resolution (4:2:0), which alone costs this game's fine coloured
    detail some 28 dB."""
    return converted(converted(rgb, "rgb24", "yuv420p"), "yuv420p", "rgb24")


def psnr(a, b):
    error = sum((p - q) * (p - q) for p, q in zip(a, b)) / len(a)
    return math.inf if error == 0 else 10 * math.log10(255 * 255 / error)


def replay_seconds(trace):
    """From the start of the demo to the last thing it did, by the trace."""
    events = [json.loads(line) for line in open(trace)]
    start = next(e["step"] for e in events if e["event"] == "screen" and e["name"] == "demo")
    return (events[-1]["step"] - start) * STEP_SECONDS


def check_replays(binary, folder):
    with open(os.path.join(folder, "game.txt"), "w") as f:
        f.write(GAME + "at 10 close\n")
    run(binary, folder, "--headless", "--script", "game.txt", "--record", "game.rec")
    run(binary, folder, "--headless", "--demo", "game.rec", "--demo-exit", "--trace", "replay.jsonl")
    seconds = replay_seconds(os.path.join(folder, "replay.jsonl"))
    check(4 < seconds < 10, f"the replay should take some seconds, not {seconds}")
    for kind, codecs in CODECS.items():
        name = f"replay.{kind}"
        run(binary, folder, "--headless", "--demo", "game.rec", "--video", name)
        info = probe(os.path.join(folder, name))
        streams = info["streams"]
        check([s["codec_name"] for s in streams] == codecs, f"{name}: streams {streams}")
        check((streams[0]["width"], streams[0]["height"]) == (WIDTH, HEIGHT), f"{name}: frame size {streams[0]}")
        duration = float(info["format"]["duration"])
        check(abs(duration - seconds) < 0.15, f"{name}: {duration} s, the replay {seconds:.3f} s")
        print(f"{name}: {duration:.2f} s, {os.path.getsize(os.path.join(folder, name))} bytes")
    run(binary, folder, "--headless", "--demo", "game.rec", "--video", "small.mp4", "--video-scale", "1")
    small = probe(os.path.join(folder, "small.mp4"))["streams"][0]
    check((small["width"], small["height"]) == (320, 240), f"--video-scale 1: {small}")


def check_frames_and_sound(binary, folder):
    script = GAME + "".join(f"at {k / 60:.2f} screenshot shot{k}.png\n" for k in SHOT_FRAMES) + "at 8.5 close\n"
    with open(os.path.join(folder, "shots.txt"), "w") as f:
        f.write(script)
    for kind in CODECS:
        video = f"run.{kind}"
        run(binary, folder, "--headless", "--script", "shots.txt", "--video", video, "--wav", f"{kind}.wav")
        path = os.path.join(folder, video)
        if kind == "gif":
            starts = [int(round(float(t) * 100)) for t in subprocess.run(
                ["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "csv=p=0",
                 path], capture_output=True, text=True, timeout=60).stdout.split()]
            check(len(starts) < 8.5 * 60 / 2, f"{video}: {len(starts)} frames: not only those that changed")
        for k in SHOT_FRAMES:
            shot = os.path.join(folder, f"shot{k}.png")
            if kind == "gif":
                index = max(i for i, start in enumerate(starts) if start <= k * 100 // 60)
                check(decoded_frame(path, index) == gif_picture(shot),
                      f"{video}: the frame at {k}/60 s is not the screenshot {shot}")
            else:
                quality = psnr(decoded_frame(path, k), through_yuv420(window_picture(shot)))
                print(f"{video}: frame {k}: PSNR {quality:.1f} dB")
                check(quality > PSNR_BOUND[kind],
                      f"{video}: frame {k} is {quality:.1f} dB from the screenshot, wanted above {PSNR_BOUND[kind]}")
        if kind == "gif":
            continue
        heard, wav = decoded_sound(path), wav_samples(os.path.join(folder, f"{kind}.wav"))
        check(abs(len(heard) - len(wav)) < 2048, f"{video}: {len(heard)} samples of sound, the run {len(wav)}")
        loud = sum(v * v for v in heard) / len(heard)
        played = sum(v * v for v in wav) / len(wav)
        check(played > 0 and 0.7 < loud / played < 1.4, f"{video}: sound power {loud:.0f}, the run's {played:.0f}")


# A game played to its end, a name typed and the table: the table is drawn
# while the colours are black, over more than one frame.
TABLE_AFTER_A_GAME = """\
at 0.51 down Enter
at 0.61 up Enter
at 2.21 down Right
at 2.77 up Right
at 3.1 down Up
at 3.49 up Up
at 3.53 down Up
at 3.79 up Up
at 4.19 down Down
at 11.06 up Down
at 11.81 type ",&[}- (-"
at 12.32 tap Enter
at 13.2 tap Space
"""


def moment(k):
    """The first moment of frame k in a script's words: ceil(k / 60 s) in microseconds."""
    micros = (k * 1000000 + 59) // 60
    return f"{micros // 1000000}.{micros % 1000000:06d}"


def decoded_frames(path, indices):
    """The frames `indices` of the file, in order, each as rows of RGB bytes."""
    chosen = "+".join(f"eq(n\\,{k})" for k in indices)
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"select={chosen}", "-vsync", "0",
                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=120)
    size = WIDTH * HEIGHT * 3
    check(result.returncode == 0 and len(result.stdout) == size * len(indices),
          f"{path}: frames {indices} cannot be decoded: {result.stderr.decode(errors='replace')}")
    return [result.stdout[i * size:(i + 1) * size] for i in range(len(indices))]


def black(png):
    return not any(read_indexed_png(png)[3])


def check_colour_changes(binary, folder):
    """After frames in colours of their own (the black of a table drawn unseen),
    the GIF shows each frame whole in the game's colours again: every frame
    around it is the screenshot at its moment. The lossy formats show the
    colours as they are set too: a frame under the black, the first after it
    and one a second later are their screenshots, by PSNR."""
    frames = range(700, 880)
    with open(os.path.join(folder, "table.txt"), "w") as f:
        f.write(TABLE_AFTER_A_GAME + "".join(f"at {moment(k)} screenshot t{k}.png\n" for k in frames)
                + "at 14.8 close\n")
    run(binary, folder, "--headless", "--script", "table.txt", "--score-file", "table.hi", "--video", "table.gif",
        "--video-scale", "1")
    shown = gif_frames(os.path.join(folder, "table.gif"))
    wrong = []
    for k in frames:
        start = (k * 100 + 30) // 60
        picture = [p for s, p in shown if s <= start][-1]
        if picture != gif_picture(os.path.join(folder, f"t{k}.png"), 1):
            wrong.append(k)
    check(not wrong, f"table.gif: {len(wrong)} of {len(frames)} frames are not the screenshots, from {wrong[:1]}")

    dark = [k for k in frames if black(os.path.join(folder, f"t{k}.png"))]
    check(dark and dark[-1] + 61 < frames[-1], f"table.txt: the table is not drawn under black in frames {frames}")
    chosen = [dark[-1], dark[-1] + 1, dark[-1] + 61]
    for kind in PSNR_BOUND:
        video = f"table.{kind}"
        os.remove(os.path.join(folder, "table.hi"))
        run(binary, folder, "--headless", "--script", "table.txt", "--score-file", "table.hi", "--video", video)
        for k, picture in zip(chosen, decoded_frames(os.path.join(folder, video), chosen)):
            quality = psnr(picture, through_yuv420(window_picture(os.path.join(folder, f"t{k}.png"))))
            print(f"{video}: frame {k}: PSNR {quality:.1f} dB")
            check(quality > PSNR_BOUND[kind],
                  f"{video}: frame {k} is {quality:.1f} dB from the screenshot, wanted above {PSNR_BOUND[kind]}")


def check_failures(binary, folder):
    with open(os.path.join(folder, "short.txt"), "w") as f:
        f.write("at 2 close\n")
    os.symlink("/dev/full", os.path.join(folder, "full.mp4"))
    r = run(binary, folder, "--headless", "--script", "short.txt", "--video", "full.mp4", status=1)
    check("tumbrill: full.mp4: " in r.stderr and "No space left on device" in r.stderr, f"a full disk: {r.stderr}")
    r = run(binary, folder, "--headless", "--script", "short.txt", "--video", "none/x.webm", status=1)
    check("none/x.webm: cannot create the video: No such file or directory" in r.stderr, f"no folder: {r.stderr}")
    r = run(binary, folder, "--headless", "--script", "short.txt", "--video", "x.avi", status=2)
    check("--video wants a file name ending in .mp4, .webm or .gif, not 'x.avi'" in r.stderr, r.stderr)
    check(not os.path.exists(os.path.join(folder, "x.avi")), "a refused --video leaves no file")
    # A pipe takes a WebM or a GIF as it is written; an MP4 is refused, with the reason.
    for kind in CODECS:
        os.mkfifo(os.path.join(folder, f"pipe.{kind}"))
        reader = subprocess.Popen(["sh", "-c", f"cat pipe.{kind} > {kind}.bytes"], cwd=folder)
        try:
            result = subprocess.run([binary, "--headless", "--script", "short.txt", "--video", f"pipe.{kind}"],
                                    cwd=folder, capture_output=True, text=True, timeout=120)
        finally:
            reader.wait(timeout=60)
        if kind == "mp4":
            check(result.returncode == 1 and "pipe.mp4: cannot create the video: an MP4 is finished back at its "
                  "start, which a pipe cannot do" in result.stderr, f"an MP4 to a pipe: {result.stderr}")
        else:
            check(result.returncode == 0, f"a {kind} to a pipe: {result.stderr}")
            check(probe(os.path.join(folder, f"{kind}.bytes"))["streams"][0]["codec_name"] == CODECS[kind][0],
                  f"the {kind} through the pipe")
    # A run that ends before the replay's first picture makes no video, and says so.
    for kind in CODECS:
        r = run(binary, folder, "--headless", "--demo", "game.rec", "--video", f"none.{kind}", "--max-seconds", "2",
                status=1)
        check(f"none.{kind}: the video holds no picture: the run ended before its first" in r.stderr,
              f"no picture in none.{kind}: {r.stderr}")
    # FFmpeg is the video module's alone: no other run loads it.
    libraries = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=30).stdout
    check("libavcodec" not in libraries, f"the program itself links FFmpeg:\n{libraries}")


def check_crt_look(binary, folder):
    """--look crt films the look in an MP4: the rows where two game rows
    meet darker than the rows of the middle, the same frame without it even
    row for row within a game row; a GIF keeps the game's own colours."""
    with open(os.path.join(folder, "look.script"), "w") as f:
        f.write("at 2 close\n")
    row_light = {}
    for look in ("sharp", "crt"):
        run(binary, folder, "--headless", "--script", "look.script", "--video", f"look-{look}.mp4", "--look", look)
        frame = decoded_frame(os.path.join(folder, f"look-{look}.mp4"), 60)
        # The mean of each output row over the picture's width.
        row_light[look] = [sum(frame[y * WIDTH * 3:(y + 1) * WIDTH * 3]) / (WIDTH * 3) for y in range(HEIGHT)]
    rows_a_game_row = HEIGHT / 200
    edges = [y for y in range(HEIGHT) if abs((y + 0.5) / rows_a_game_row % 1 - 0.5) > 0.35]
    middles = [y for y in range(HEIGHT) if abs((y + 0.5) / rows_a_game_row % 1 - 0.5) < 0.15]
    def ratio(look, rows):
        return sum(row_light[look][y] for y in rows) / max(1.0, sum(row_light["sharp"][y] for y in rows))
    check(ratio("crt", edges) < 0.85, f"the scanlines do not show: edges at {ratio('crt', edges):.2f} of the sharp")
    check(ratio("crt", middles) > 0.95, f"the rows' middles darkened: {ratio('crt', middles):.2f} of the sharp")
    run(binary, folder, "--headless", "--script", "look.script", "--video", "look-crt.gif", "--look", "crt")
    run(binary, folder, "--headless", "--script", "look.script", "--video", "look-sharp.gif")
    with open(os.path.join(folder, "look-crt.gif"), "rb") as a, open(os.path.join(folder, "look-sharp.gif"), "rb") as b:
        check(a.read() == b.read(), "a GIF took the CRT look")


def main():
    binary = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="tumbrill-video-")
    try:
        check_replays(binary, folder)
        check_frames_and_sound(binary, folder)
        check_colour_changes(binary, folder)
        check_failures(binary, folder)
        check_crt_look(binary, folder)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    print("video: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
