#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The leaderboard's server under load, on 127.0.0.1 only.

A tumbrill-server on a SQLite file of its own takes CLIENTS clients at once,
each from a loopback address of its own (127.0.0.2, 127.0.0.3, ...: one
submission under way per address, inside the server's limit), sending
genuine games (each in bytes of its own, so each is a new entry) and forged
ones (a key no keyboard sends) in turn, SUBMISSIONS in all, within LIMIT
seconds. Beside it, the verifier's own cost per game is measured in the same
run: tumbrill --verify on the same game many times over, less a run of one.

Printed: submissions a second and the p50 / p99 latency, each against the
verifier's cost (latency / cost: what HTTP, JSON and the database add to a
game; submissions a second x cost: how many cores' worth of verification the
server gets through), and the counts that must be 0: genuine games lost
(answered 201 but not in the table, or not answered 201), duplicated (two
entries of one submission), forged ones accepted.

Usage: server_load.py PATH_TO_TUMBRILL PATH_TO_TUMBRILL_SERVER [CLIENTS [SUBMISSIONS [LIMIT]]]
"""

import concurrent.futures
import http.client
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parents[1]
GAMES = (SOURCE / "tests/runs/game/games.rec").read_text()
FIRST = GAMES[: GAMES.index("tumbrill-recording", 1)]
VERIFY_COPIES = 400


def variant(text, n):
    """The same game in other bytes: n blanks after its header."""
    end = text.index("\n")
    return text[:end] + " " * n + text[end:]


def forged(text, n):
    lines = variant(text, n).splitlines(keepends=True)
    lines[5] = "250 " + " ".join(lines[5].split()[1:]) + "\n"
    return "".join(lines)


def verify_seconds(tumbrill, folder, copies):
    path = os.path.join(folder, f"verify-{copies}.rec")
    with open(path, "w") as f:
        f.write(FIRST * copies)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run([tumbrill, "--verify", path], stdout=subprocess.DEVNULL, check=True, timeout=60)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def main():
    tumbrill, server_binary = sys.argv[1], sys.argv[2]
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    submissions = int(sys.argv[4]) if len(sys.argv) > 4 else 800
    limit = float(sys.argv[5]) if len(sys.argv) > 5 else 60
    folder = tempfile.mkdtemp(prefix="tumbrill-load-")
    server = subprocess.Popen([server_binary, "--listen", "127.0.0.1:0", "--database",
                               os.path.join(folder, "lb.sqlite")], stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        if "the leaderboard at " not in line:
            raise SystemExit(f"server_load: the server did not start: {line!r}")
        port = int(line.split("the leaderboard at ")[1].split()[0].rstrip("/").rsplit(":", 1)[1])
        per_game = (verify_seconds(tumbrill, folder, VERIFY_COPIES) - verify_seconds(tumbrill, folder, 1)) / (
            VERIFY_COPIES - 1)
        deadline = time.monotonic() + limit

        def client(k):
            """Client k's share of the submissions: (genuine?, status, seconds, ids)."""
            results = []
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30,
                                                    source_address=(f"127.0.0.{k + 2}", 0))
            for i in range(k, submissions, clients):
                if time.monotonic() > deadline:
                    break
                genuine = i % 2 == 0
                text = variant(FIRST, i) if genuine else forged(FIRST, i)
                body = json.dumps({"name": f"L{k}", "recording": text}).encode()  # one send: no wait on a delayed ACK
                start = time.perf_counter()
                connection.request("POST", "/api/games", body, {"Content-Type": "application/json"})
                reply = connection.getresponse()
                answer = json.loads(reply.read())
                took = time.perf_counter() - start
                ids = [g["id"] for g in answer.get("games", [])]
                results.append((genuine, reply.status, took, ids))
            connection.close()
            return results

        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(clients) as pool:
            results = [r for part in pool.map(client, range(clients)) for r in part]
        elapsed = time.perf_counter() - start

        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        genuine_sent = sum(1 for g, *_ in results if g)
        accepted_ids = [i for g, status, _, ids in results if g and status == 201 for i in ids]
        stored = 0
        for game_id in accepted_ids:
            connection.request("GET", f"/api/games/{game_id}")
            reply = connection.getresponse()
            reply.read()
            stored += reply.status == 200
        # Nothing stored beyond the games answered 201: the ids after the last are free.
        beyond = 0
        for game_id in range(max(accepted_ids, default=0) + 1, max(accepted_ids, default=0) + 1 + clients):
            connection.request("GET", f"/api/games/{game_id}")
            reply = connection.getresponse()
            reply.read()
            beyond += reply.status != 404
        lost = genuine_sent - stored
        duplicated = len(accepted_ids) - len(set(accepted_ids)) + beyond
        forged_accepted = sum(1 for g, status, *_ in results if not g and status != 422)
        latencies = [took for *_, took, _ in results]
        rate = len(results) / elapsed
        p50, p99 = percentile(latencies, 50), percentile(latencies, 99)
        print(f"{len(results)} submissions ({genuine_sent} genuine) from {clients} clients in {elapsed:.2f} s; "
              f"the verifier alone: {per_game * 1e6:.0f} us a game ({FIRST.count(chr(10)) - 1} ticks)\n")
        print("| figure | measured | against the verifier's cost per game |")
        print("| --- | --- | --- |")
        print(f"| submissions a second | {rate:.0f} | x cost = {rate * per_game:.2f} cores of verification |")
        print(f"| p50 latency | {p50 * 1e3:.2f} ms | {p50 / per_game:.1f} x the cost |")
        print(f"| p99 latency | {p99 * 1e3:.2f} ms | {p99 / per_game:.1f} x the cost |")
        print(f"| genuine lost / duplicated, forged accepted | {lost} / {duplicated}, {forged_accepted} | must be 0 |")
        return 1 if lost or duplicated or forged_accepted else 0
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
