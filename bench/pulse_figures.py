# SPDX-License-Identifier: MIT
"""The sound card on a real sound server, for ./benchmark.

    pulse_figures.py PROBE FLOOR BENCH_SOUND ROUNDS OUT GAME [BEFORE-GAME]

Starts a PulseAudio server of its own (pulseaudio --daemonize=no, in a
folder of its own as HOME and XDG_RUNTIME_DIR, a null sink for its card) and
measures on it, with SDL_AUDIODRIVER=pulseaudio: the onset of a note after a
quiet second and with the card open (bench_sound's noteOnset), and, in
interleaved rounds, the CPU of a paused game in the window (DISPLAY) and of
the sound server beside it, against the floor (floor.cpp, no sound device)
with the same server; also how many streams the server holds while the
game rests. Writes OUT as "name value" lines.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import floors  # noqa: E402

# Closing a PulseAudio stream costs the game a few milliseconds once; the
# paused game closes it a second after the pause, which a loaded machine's
# late keys can bring into floors.py's span. The measurement starts later.
SETTLE_S = 7


def cpu_seconds(pid):
    """Processor time of all of a process's threads so far, in seconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def start_server(folder, env):
    os.makedirs(os.path.join(folder, "runtime"), mode=0o700)
    log = open(os.path.join(folder, "pulseaudio.log"), "w")
    server = subprocess.Popen(["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--log-target=stderr",
                               "--load=module-null-sink sink_name=card", "--load=module-native-protocol-unix"],
                              env=env, stdout=log, stderr=log)
    for _ in range(100):
        if subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
            return server
        time.sleep(0.1)
    server.kill()
    raise SystemExit("pulse_figures: the PulseAudio server did not start; see " + log.name)


def streams(env):
    out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=env, capture_output=True, text=True).stdout
    return len([line for line in out.splitlines() if line.strip()])


def at_rest(probe, command, state, home, env, server):
    """The share of a core of the program and of the server over the
    measured span of floors.watch, and the server's streams in the middle of it."""
    span = {}

    def sample():
        time.sleep(SETTLE_S)
        span["before"] = cpu_seconds(server.pid)
        time.sleep(floors.MEASURE_S / 2)
        span["streams"] = streams(env)
        time.sleep(floors.MEASURE_S / 2)
        span["after"] = cpu_seconds(server.pid)

    sampler = threading.Thread(target=sample)
    sampler.start()
    game = floors.watch(probe, command, state, home, env, SETTLE_S)
    sampler.join()
    return game, (span["after"] - span["before"]) / floors.MEASURE_S, span["streams"]


def main():
    probe, floor, bench_sound = (os.path.abspath(path) for path in sys.argv[1:4])
    rounds, out = int(sys.argv[4]), sys.argv[5]
    games = {"game": os.path.abspath(sys.argv[6])}
    if len(sys.argv) > 7:
        games["before"] = os.path.abspath(sys.argv[7])
    folder = tempfile.mkdtemp(prefix="tumbrill-pulse-")
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=os.path.join(folder, "runtime"), SDL_AUDIODRIVER="pulseaudio")
    server = start_server(folder, env)
    figures = {}
    try:
        onset = os.path.join(folder, "onset.json")
        subprocess.run([bench_sound, "--benchmark_filter=noteOnset", f"--benchmark_out={onset}",
                        "--benchmark_out_format=json"], env=env, check=True, timeout=600, stdout=subprocess.DEVNULL)
        with open(onset) as f:
            for b in json.load(f)["benchmarks"]:
                asleep = "asleep:1" in b["name"]
                for key in ("p50_ms", "p95_ms"):
                    figures[f"onset_{'asleep' if asleep else 'awake'}_{key}"] = b[key]
        cases = {"floor_paused": ([floor, "--rows", "0"], "title")}
        cases.update({f"{name}_paused": ([binary], "paused") for name, binary in games.items()})
        shares = {name: [] for name in cases}
        for _ in range(rounds):
            for name, (command, state) in cases.items():
                shares[name].append(at_rest(probe, command, state, folder, env, server))
        for name, values in shares.items():
            figures[f"cpu_{name}"] = statistics.median(v[0] for v in values)
            figures[f"server_{name}"] = statistics.median(v[1] for v in values)
            figures[f"streams_{name}"] = max(v[2] for v in values)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    with open(out, "w") as f:
        for name, value in figures.items():
            f.write(f"{name} {value}\n")


if __name__ == "__main__":
    main()
