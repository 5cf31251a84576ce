#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tumbrill --submit as a player meets it:

    submit_test.py TUMBRILL TUMBRILL_SERVER

sends recordings to a real tumbrill-server on a SQLite file of the test's
own and to stand-in servers on 127.0.0.1 that answer wrongly (not JSON, a
closed connection, no answer at all), and checks each run's status, what it
printed, and that the table holds the genuine game and nothing else. Every
run of the program has a limit of its own."""
import http.client
import http.server
import json
import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import leaderboard_server  # noqa: E402
from recordings import first_game, forged, games  # noqa: E402

TUMBRILL, SERVER = sys.argv[1], sys.argv[2]
SCALE = int(os.environ.get("TUMBRILL_TIMEOUT_SCALE", "1"))
FIRST = first_game(games())
# The program's own wait for an answer (cli/submit.h), and some room.
ANSWER_SECONDS = 20


def run(*args, limit=10):
    try:
        done = subprocess.run([TUMBRILL, *args], capture_output=True, text=True, timeout=limit * SCALE)
    except subprocess.TimeoutExpired:
        raise AssertionError("tumbrill %s did not end within %d s" % (" ".join(args), limit * SCALE))
    return done.returncode, done.stdout, done.stderr


class StandIn(http.server.BaseHTTPRequestHandler):
    """Answers as the test tells it: `behaviour` of the server it runs in."""

    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        self.server.requests.append((self.path, body))
        kind = self.server.behaviour
        if kind == "silent":
            time.sleep(ANSWER_SECONDS + 5)
            return
        if kind == "close":
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        text = {"html": b"<html>a proxy's page</html>",
                "ranks": json.dumps({"games": [{"number": 1, "score": 7, "rank": 3, "id": 9}]}).encode(),
                "teapot": json.dumps({"error": "no \x1b[31mgames\x1b[0m today"}).encode()}[kind]
        self.send_response({"html": 200, "ranks": 201, "teapot": 418}[kind])
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)

    def log_message(self, *args):
        pass


def stand_in(behaviour):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StandIn)
    server.daemon_threads = True
    server.behaviour, server.requests = behaviour, []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def keep_alive_is_as_quick(port, count=10):
    """Requests after the first on a connection are answered as quickly as
    first ones: an answer's body does not wait on a delayed acknowledgement
    (40 ms each). A ratio, with room for a loaded machine."""
    def ask(connection):
        connection.request("GET", "/api/leaderboard?limit=1")
        connection.getresponse().read()
    start = time.perf_counter()
    for _ in range(count):
        fresh = http.client.HTTPConnection("127.0.0.1", port, timeout=10 * SCALE)
        ask(fresh)
        fresh.close()
    fresh_seconds = time.perf_counter() - start
    kept = http.client.HTTPConnection("127.0.0.1", port, timeout=10 * SCALE)
    ask(kept)
    start = time.perf_counter()
    for _ in range(count):
        ask(kept)
    kept_seconds = time.perf_counter() - start
    kept.close()
    if kept_seconds > 3 * fresh_seconds + 0.2:
        return "%d requests on one connection took %.3f s, on a connection each %.3f s" % (
            count, kept_seconds, fresh_seconds)
    return None


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        genuine, bad, damaged = folder / "genuine.rec", folder / "forged.rec", folder / "damaged.rec"
        genuine.write_text(FIRST)
        bad.write_text(forged(FIRST))
        damaged.write_text("tumbrill-recording 1\nnot a game\n")
        fifo = folder / "fifo.rec"
        os.mkfifo(fifo)
        server, url = leaderboard_server.start(SERVER, str(folder / "lb.sqlite"))
        try:
            html, ranks, close, teapot, silent = (stand_in(b) for b in ("html", "ranks", "close", "teapot", "silent"))
            standin = lambda s, path="": "http://127.0.0.1:%d%s" % (s.server_address[1], path)
            # file, server, name, status, what stdout holds, what stderr holds
            cases = [
                (genuine, url, "ANNA", 0, "game 1: score 32, rank 1 on the leaderboard (entry 1)", ""),
                (genuine, url.rstrip("/"), "ANNA", 0, "already on the leaderboard", ""),
                (bad, url, "ANNA", 1, "", "refused it: the recording: game 1, tick 5: the recording has scan code 250"),
                (genuine, url, "ABCDEFGHIJK", 1, "", "refused it: the name must be"),
                (damaged, url, "ANNA", 2, "", str(damaged)),
                (fifo, url, "ANNA", 2, "", str(fifo)),
                (folder / "missing.rec", url, "ANNA", 2, "", "missing.rec"),
                (genuine, "ftp://127.0.0.1/", "ANNA", 2, "", "--server wants an address starting with http://"),
                (genuine, "http://", "ANNA", 2, "", "--server wants an address with a host name"),
                (genuine, url, "", 2, "", "--name wants a player's name"),
                (genuine, "http://127.0.0.1:%d/" % closed_port(), "ANNA", 1, "", "could not be asked: cannot connect"),
                (genuine, standin(html), "ANNA", 1, "", "not the leaderboard's (HTTP status 200)"),
                (genuine, standin(close), "ANNA", 1, "", "could not be asked"),
                (genuine, standin(teapot), "ANNA", 1, "", "refused it: no \\x1B[31mgames"),
                (genuine, standin(ranks, "/board"), "BO", 0, "game 1: score 7, rank 3 on the leaderboard (entry 9)", ""),
                (genuine, standin(silent), "ANNA", 1, "", "did not answer in time"),
            ]
            for path, address, name, status, out, err in cases:
                args = ["--submit", str(path), "--server", address, "--name", name]
                got, stdout, stderr = run(*args, limit=ANSWER_SECONDS + 10)
                if got != status or out not in stdout or err not in stderr:
                    failures.append("tumbrill %s: status %d (wanted %d)\nstdout: %s\nstderr: %s"
                                    % (" ".join(args), got, status, stdout, stderr))
            # The stand-in was asked under the path of the address, with the file's text.
            path, body = ranks.requests[0]
            if path != "/board/api/games" or json.loads(body) != {"name": "BO", "recording": FIRST}:
                failures.append("the stand-in was sent %s %r" % (path, body[:200]))
            slow = keep_alive_is_as_quick(int(url.rstrip("/").rsplit(":", 1)[1]))
            if slow:
                failures.append(slow)
            with urllib.request.urlopen(url + "api/leaderboard?limit=10", timeout=10 * SCALE) as reply:
                table = json.loads(reply.read())
            entries = table["games"] if isinstance(table, dict) else table
            if [(g["name"], g["score"]) for g in entries] != [("ANNA", 32)]:
                failures.append("the table holds %r, not the one genuine game" % entries)
        finally:
            server.terminate()
            server.wait(timeout=10)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
