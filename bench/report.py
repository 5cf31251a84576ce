# SPDX-License-Identifier: MIT
"""Prints the figures of one run of ./benchmark against their goals.

Reads the folder ./benchmark fills: Google Benchmark JSON files (medians of
the repetitions), the "name value" files of process_probe and the event
traces of the runs. Prints markdown tables for docs/performance.md. Every
ratio is the figure over its budget: at most 1.00 meets the goal.
"""
import json
import os
import sys

FRAME_60HZ_US = 1e6 / 60
CLOCK_STEP_S = 65536 / 1193180
MIB = 1024


def benchmarks(folder, name):
    """Median real time in microseconds and counters of each benchmark."""
    with open(os.path.join(folder, name + ".json")) as f:
        data = json.load(f)
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    found = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median" or b.get("error_occurred"):
            continue
        entry = dict(b)
        entry["us"] = b["real_time"] * scale[b["time_unit"]]
        found[b["run_name"]] = entry
    return found


def probe(folder, name):
    values = {}
    with open(os.path.join(folder, name + ".txt")) as f:
        for line in f:
            key, value = line.split()
            values[key] = float(value)
    return values


def trace(folder, name):
    with open(os.path.join(folder, name + ".trace")) as f:
        return [json.loads(line) for line in f if line.strip()]


def screens(events):
    return [(e["name"], e["step"]) for e in events if e["event"] == "screen"]


def demo_seconds(events):
    """Virtual seconds from the start of the demo to the menu after it."""
    shown = screens(events)
    for (name, step), (after, end) in zip(shown, shown[1:]):
        if name == "demo" and after == "menu":
            return (end - step) * CLOCK_STEP_S
    return None


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    cores = len(os.sched_getaffinity(0))
    return f"{cores} x {model} (nproc {cores}); load average {' '.join(load)} at the end of the run"


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def goal_rows(folder):
    rows = []

    def add(figure, measured, goal, ratio, how):
        rows.append([figure, measured, goal, f"{ratio:.2f}", "met" if ratio <= 1 else "MISSED", how])

    for driver in ("x11", "dummy"):
        frame = benchmarks(folder, "frame-" + driver)
        for change, what in (("wholePicture", "a new screen"), ("fallingPiece", "a tick of play")):
            us = frame[f"presentFrame/{change}/scale:3/real_time"]["us"]
            share = us / FRAME_60HZ_US
            where = "Xvfb, x11" if driver == "x11" else "SDL dummy video"
            add(f"one frame to the window, {what} (960 x 720, {where})", f"{us:.0f} us = {share:.1%}",
                "< 5% of 16.7 ms", share / 0.05, f"bench_frame presentFrame/{change}/scale:3")

    demo = benchmarks(folder, "demo")["replayTheDemo/real_time"]
    virtual = demo["virtual_s"]
    speed = virtual / (demo["us"] / 1e6)
    add("attract-mode demo replayed headless", f"{virtual:.1f} virtual s in {demo['us'] / 1e3:.0f} ms "
        f"= {speed:.0f}x real time", ">= 200x", 200 / speed, "bench_demo replayTheDemo")

    events = trace(folder, "headless")
    run = probe(folder, "headless")
    steps = [e["step"] for e in events]
    run_virtual = (steps[-1] - steps[0]) * CLOCK_STEP_S
    run_speed = run_virtual / run["wall_s"]
    demo_in_run = demo_seconds(events)
    add("whole headless process through every screen and the demo",
        f"{run_virtual:.0f} virtual s in {run['wall_s'] * 1e3:.0f} ms = {run_speed:.0f}x real time"
        + (f" (demo {demo_in_run:.1f} s)" if demo_in_run else " (no demo in the trace)"),
        ">= 200x", 200 / run_speed, "process_probe run, headless_game.script")

    title_demo_s = 95.5
    skipping = probe(folder, "title-demo")
    every_poll = probe(folder, "title-demo-every-poll")
    speed = title_demo_s / skipping["wall_s"]
    add(f"headless process: title screen, demo, menu again ({title_demo_s} virtual s), median of 10",
        f"{skipping['wall_s'] * 1e3:.1f} ms = {speed:.0f}x real time; poll by poll (--every-poll) "
        f"{every_poll['wall_s'] * 1e3:.0f} ms = {title_demo_s / every_poll['wall_s']:.0f}x, "
        f"{every_poll['wall_s'] / skipping['wall_s']:.1f} times slower",
        ">= 3000x", 3000 / speed, "process_probe run, title_and_demo.script")

    verify_ms = probe(folder, "verify-demo")["wall_s"] * 1e3
    add("--verify of the built-in demo as a recording (whole process), median of 10", f"{verify_ms:.1f} ms",
        "< 10 ms", verify_ms / 10, "process_probe run, write_demo_recording")

    for driver, where in (("x11", "Xvfb, x11"), ("dummy", "SDL dummy video")):
        ms = probe(folder, "startup-" + driver)["startup_ms_median"]
        add(f"start-up to the first whole title screen ({where}, median of 15)", f"{ms:.0f} ms", "< 100 ms",
            ms / 100, "process_probe startup + present_probe")

    for name, what in (("headless", "headless run, maximum RSS"), ("window-title", "window, title screen, VmHWM"),
                       ("window-game", "window, a game played, VmHWM")):
        values = probe(folder, name)
        kib = values.get("vmhwm_kib", values["maxrss_kib"])
        add(f"peak memory: {what}", f"{kib / MIB:.1f} MiB", "< 40 MiB", kib / MIB / 40, "process_probe")

    recording_mib = os.path.getsize(os.path.join(folder, "large.rec")) / MIB / MIB
    kib = probe(folder, "large-recording")["maxrss_kib"]
    times = kib / MIB / recording_mib
    add(f"peak memory: --demo of a {recording_mib:.0f} MiB recording", f"{kib / MIB:.0f} MiB = {times:.1f} x the file",
        "< 4 x the file", times / 4, "process_probe run, large_inputs.py")

    # Interleaved rounds of runs; the median round of each build, beside the
    # build before where ./benchmark was given one.
    def median_of_rounds(name):
        rounds = sorted(probe(folder, f"{name}-{r}")["wall_s"] for r in (1, 2, 3))
        return rounds[1] * 1e3

    def beside_the_build_before(name, figure, most, digits, how):
        ms = median_of_rounds(name)
        goal = f"< {most} x the build before"
        if not os.path.exists(os.path.join(folder, f"{name}-before-1.txt")):
            rows.append([figure, f"{ms:.{digits}f} ms", goal, "", "no build before given (TUMBRILL_BENCH_BEFORE)", how])
            return
        before_ms = median_of_rounds(f"{name}-before")
        times = ms / before_ms
        add(figure, f"{ms:.{digits}f} ms, the build before {before_ms:.{digits}f} ms = {times:.2f} x", goal,
            times / most, how)

    beside_the_build_before("thousand",
                            "start-up with a recording of 1,000 games, each judged first (the built-in game 1,000 "
                            "times)", 1.2, 0, "process_probe run, write_demo_recording FILE 1000")
    beside_the_build_before("headless-start",
                            "start-up of a headless run whose script closes at once (whole process), median of 3 "
                            "rounds of 30", 1.05, 1, "process_probe run, a script of one line: at 0 close")

    rest = probe(folder, "window-title")["cpu_share"]
    add("CPU at rest: title screen in a window (Xvfb, 10 s)", f"{rest:.2%} of a core", "< 2%", rest / 0.02,
        "process_probe watch")

    return rows


def game_note(folder):
    played = [name for name, _ in screens(trace(folder, "window-game"))]
    cpu = probe(folder, "window-game")["cpu_share"]
    script_mib = os.path.getsize(os.path.join(folder, "large.script")) / MIB / MIB
    kib = probe(folder, "large-script")["maxrss_kib"]
    return (f"A game in the window, keys from xdotool ({' -> '.join(played)}): {cpu:.2%} of a core.\n\n"
            f"A {script_mib:.0f} MiB script read whole: {kib / MIB:.0f} MiB at most "
            f"({kib / MIB / script_mib:.1f} x the file; scripts and recordings above 64 MiB are refused).\n")


def floor_rows(folder):
    """The game beside the floor (bench/floor.cpp and bench_frame's floorFullscreen),
    with an older build before it when ./benchmark was given one."""
    rest = probe(folder, "floors")
    before = "cpu_before_title" in rest
    rows = []

    def add(figure, game, floor, ratio, older=None, older_ratio=None):
        row = [figure, game, floor, f"{ratio:.2f}"]
        if before:
            row += [older or "", f"{older_ratio:.2f}" if older_ratio else ""]
        rows.append(row)

    for state, what in (("title", "title screen"), ("paused", "paused game"), ("idle", "idle game")):
        game, floor = rest[f"cpu_game_{state}"], rest[f"cpu_floor_{state}"]
        floor_text = f"{floor:.2%} without audio"
        if state == "title":
            floor_text = f"{rest['cpu_floor_title_audio']:.2%} with an open audio device / " + floor_text
        old = rest.get(f"cpu_before_{state}")
        add(f"CPU at rest, {what}", f"{game:.2%} of a core", floor_text, game / floor,
            f"{old:.2%}" if old else None, old / floor if old else None)
    for size, name in (("1920 x 1080", "frame-1080"), ("3840 x 2160", "frame-2160")):
        frame = benchmarks(folder, name)
        for change, what in (("wholePicture", "new screen"), ("fallingPiece", "a tick of play")):
            game = frame[f"presentFullscreen/{change}/real_time"]["us"]
            floor = frame[f"floorFullscreen/{change}/real_time"]["us"]
            add(f"fullscreen {size}, {what}", f"{game / 1e3:.2f} ms = {game / FRAME_60HZ_US:.0%} of a 60 Hz frame",
                f"{floor / 1e3:.2f} ms", game / floor)
    run = probe(folder, "in-process")
    add("headless 95.5 s run (title, demo, menu), wall", f"{run['program_ms']:.1f} ms",
        f"{run['in_process_ms']:.1f} ms made in process", run["ratio"])
    add("the same, processor time", f"{run['program_cpu_ms']:.1f} ms", f"{run['in_process_cpu_ms']:.1f} ms",
        run["cpu_ratio"])
    onset = benchmarks(folder, "onset")
    awake = onset["noteOnset/asleep:0/iterations:1"]
    asleep = onset["noteOnset/asleep:1/iterations:1"]
    rows.append([f"first note of a cue, p95 ({awake.get('label', '')})", f"{asleep['p95_ms']:.1f} ms after a quiet "
                 f"second (the card let go)", f"{awake['p95_ms']:.1f} ms with the card open",
                 f"{asleep['p95_ms'] / awake['p95_ms']:.2f}"] + (["", ""] if before else []))
    pulse = probe(folder, "pulse")
    rows.append(["the same on PulseAudio (a server of the benchmark's own, a null sink)",
                 f"{pulse['onset_asleep_p95_ms']:.1f} ms (p50 {pulse['onset_asleep_p50_ms']:.1f})",
                 f"{pulse['onset_awake_p95_ms']:.1f} ms (p50 {pulse['onset_awake_p50_ms']:.1f})",
                 f"{pulse['onset_asleep_p95_ms'] / pulse['onset_awake_p95_ms']:.2f}"] + (["", ""] if before else []))
    game = pulse["cpu_game_paused"] + pulse["server_game_paused"]
    floor = pulse["cpu_floor_paused"] + pulse["server_floor_paused"]
    old = pulse.get("cpu_before_paused", 0) + pulse.get("server_before_paused", 0)
    add("paused game in a window on PulseAudio: the game + the sound server",
        f"{pulse['cpu_game_paused']:.2%} + {pulse['server_game_paused']:.2%} "
        f"({pulse['streams_game_paused']:.0f} streams open)",
        f"{pulse['cpu_floor_paused']:.2%} + {pulse['server_floor_paused']:.2%} without audio", game / floor,
        f"{pulse['cpu_before_paused']:.2%} + {pulse['server_before_paused']:.2%} "
        f"({pulse['streams_before_paused']:.0f} streams)" if old else None, old / floor if old else None)
    return rows, before


def benchmark_rows(folder):
    rows = []
    for name in ("drawing", "sound", "demo", "frame-dummy", "frame-x11", "frame-1080", "frame-2160"):
        for run_name, b in benchmarks(folder, name).items():
            extra = ", ".join(f"{k} {b[k]:.4g}" for k in ("virtual_ms", "virtual_s") if k in b)
            label = b.get("label", "")
            share = f"{b['us'] / FRAME_60HZ_US:.2%}" if b["us"] < FRAME_60HZ_US else ""
            rows.append([run_name.removesuffix("/real_time").removesuffix("/manual_time"), f"{b['us']:.2f}", share,
                         "; ".join(x for x in (label, extra) if x)])
    return rows


def main():
    folder = sys.argv[1]
    print(f"Machine: {machine()}\n")
    table(["figure", "measured", "goal", "ratio", "", "measured by"], goal_rows(folder))
    print(game_note(folder))
    rows, before = floor_rows(folder)
    table(["figure", "Tumbrill", "floor", "ratio"] + (["before", "ratio before"] if before else []), rows)
    table(["benchmark (median)", "us", "of a 60 Hz frame", "notes"], benchmark_rows(folder))


main()
