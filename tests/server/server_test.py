#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The leaderboard's server as its users meet it, through HTTP on 127.0.0.1:

    server_test.py TUMBRILL_SERVER sqlite
    server_test.py TUMBRILL_SERVER postgresql

starts the server on a database of the test's own (a SQLite file, or a
throw-away PostgreSQL cluster made with initdb as an unprivileged user),
submits genuine and forged games, holds it to its limits (a body too large,
a head too long, a sender too slow, more connections than it serves), kills
it with SIGKILL in the middle of submissions and starts it again (every game
answered 201 is in the table, no recording half kept), and with PostgreSQL
runs two servers on the one database at once. Every run and request has a
limit of its own; a PostgreSQL that cannot be started here skips (77)."""
import concurrent.futures
import http.client
import json
import os
import pathlib
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import leaderboard_server  # noqa: E402
from recordings import first_game, forged, games, variant  # noqa: E402

SERVER = sys.argv[1]
DATABASE = sys.argv[2]
SCALE = int(os.environ.get("TUMBRILL_TIMEOUT_SCALE", "1"))
FIRST = first_game(games())
# The first game twice over: two games that end, each a genuine one.
TWICE = FIRST + FIRST


class Server:
    def __init__(self, database, site):
        self.process, self.url = leaderboard_server.start(SERVER, database, site)
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def stop(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=10 * SCALE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("the server did not end within 10 s of signal %d" % sig)

    def request(self, path, body=None, timeout=20):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.url.rstrip("/") + path, data=data, method="POST" if data else "GET",
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout * SCALE) as reply:
                return reply.status, reply.read().decode()
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode()

    def submit(self, name, recording):
        return self.request("/api/games", {"name": name, "recording": recording})


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def raw_exchange(port, data, timeout):
    """Sends bytes on a connection of its own; what came back (b'' for a close)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(data)
        chunks = []
        while True:
            try:
                chunk = connection.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


def test_api(server):
    status, text = server.submit("ANNA", TWICE)
    check(status == 201, "a genuine recording: %d %s" % (status, text))
    ids = [game["id"] for game in json.loads(text)["games"]]
    check(len(ids) == 2, "both games that ended are kept: %s" % text)
    status, text = server.submit("BOB", TWICE)
    check(status == 200 and [g["id"] for g in json.loads(text)["games"]] == ids, "the same file again: %s" % text)
    status, text = server.submit("EVE", forged(TWICE))
    check(status == 422 and "game 1, tick 5" in json.loads(text)["error"], "a forged game: %d %s" % (status, text))
    status, text = server.submit("<script>", variant(TWICE, 1))
    check(status == 201, "a name of the game's characters: %d %s" % (status, text))
    status, page = server.request("/")
    check(status == 200 and "&lt;script&gt;" in page and "<script>" not in page, "the page shows names as text")
    check('href="/play/#watch=' in page, "each entry is a watch link")
    status, play = server.request("/play/")
    check(status == 200 and "the web build" in play, "the web build is served under /play/")
    status, table = server.request("/api/leaderboard?period=day&limit=3")
    check(status == 200 and len(json.loads(table)["games"]) == 3, "the day's table: %s" % table)
    status, link = server.request("/api/games/%d/link" % ids[0])
    check(status == 200 and json.loads(link)["link"].startswith(server.url + "play/#watch="), link)
    print("API: genuine 201, again 200, forged 422, names escaped, the table, links")


def test_limits(server):
    # A body larger than any recording's text could be: refused on its length.
    head = ("POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "Content-Length: %d\r\n\r\n" % (400 << 20)).encode()
    answer = raw_exchange(server.port, head, 10 * SCALE)
    check(answer.startswith(b"HTTP/1.1 413"), "a body over the limit: %r" % answer[:80])
    # A head longer than the server reads.
    answer = raw_exchange(server.port, b"GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + b"a" * 20000 + b"\r\n\r\n",
                          10 * SCALE)
    check(not answer.startswith(b"HTTP/1.1 200"), "a head too long is not answered as a page: %r" % answer[:80])
    # A sender too slow is let go, and others are answered meanwhile.
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as slow:
        slow.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
        status, _ = server.request("/api/leaderboard")
        check(status == 200, "another request while one is slow")
        check(time.monotonic() - start < 5 * SCALE, "another request waited for the slow one")
        rest = slow.recv(65536)
        held = time.monotonic() - start
    check(rest == b"" or rest.startswith(b"HTTP/1.1 4"), "a slow sender: %r" % rest[:60])
    check(held < 15 * SCALE, "a slow sender was held %.1f s" % held)
    # More idle connections than the server serves: a new request is answered
    # at once (a page or a 503), never left waiting.
    idle = [socket.create_connection(("127.0.0.1", server.port), timeout=30) for _ in range(150)]
    try:
        start = time.monotonic()
        answer = raw_exchange(server.port, b"GET /api/leaderboard HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                              10 * SCALE)
        waited = time.monotonic() - start
        check(answer.startswith(b"HTTP/1.1 503") or answer.startswith(b"HTTP/1.1 200"),
              "a request among 150 idle connections: %r" % answer[:80])
        # (Connections the listening socket's short backlog turned away at
        # first come back a second later: a little more than at once.)
        check(waited < 5 * SCALE, "a request among idle connections waited %.1f s" % waited)
        print("limits: 413 on a body of 400 MiB, a long head refused, a slow sender let go after %.1f s, "
              "a request among 150 idle connections answered %s in %.2f s" % (held, answer[9:12].decode(), waited))
    finally:
        for connection in idle:
            connection.close()


def test_crash(database, site):
    """SIGKILL in the middle of submissions, and the server again."""
    server = Server(database, site)
    answered = {}
    recordings = [variant(TWICE, 100 + n) for n in range(200)]
    started = []

    def send(n):
        started.append(n)
        try:
            return n, server.submit("K%d" % n, recordings[n])
        # A reply the kill cut short is no answer, as a connection refused.
        except (OSError, urllib.error.URLError, http.client.HTTPException):
            return n, (None, "")

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        futures = [pool.submit(send, n) for n in range(len(recordings))]
        # The kill comes once some submissions are answered and others are
        # under way, whatever the machine's speed.
        deadline = time.monotonic() + 60 * SCALE
        while sum(f.done() for f in futures) < 10 and time.monotonic() < deadline:
            time.sleep(0.005)
        server.process.kill()
        server.process.wait(timeout=10)
        for future in futures:
            n, (status, text) = future.result()
            if status == 201:
                answered[n] = [g["id"] for g in json.loads(text)["games"]]
    check(len(answered) < len(recordings), "every submission was answered before the kill: it hit nothing")
    again = Server(database, site)
    try:
        for n, ids in answered.items():
            for game_id in ids:
                status, _ = again.request("/api/games/%d" % game_id)
                check(status == 200, "game %d, answered 201 before the kill, is lost" % game_id)
        # Every recording kept is kept whole: both its games, or none.
        # (Each recording holds two games; its digest names it.)
        halves = []
        for n in range(len(recordings)):
            status, text = again.submit("K%d" % n, recordings[n])
            check(status in (200, 201), "submitted again after the kill: %d %s" % (status, text))
            if status == 200 and len(json.loads(text)["games"]) != 2:
                halves.append(n)
            if n in answered:
                check(status == 200, "recording %d, answered 201 before the kill, was stored again" % n)
        check(not halves, "recordings half kept after the kill: %s" % halves)
        print("kill: %d of %d submissions answered 201 before SIGKILL, all kept whole" % (len(answered), len(recordings)))
    finally:
        again.stop()


def test_command_line(database, site):
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen()
    port = taken.getsockname()[1]
    run = subprocess.run([SERVER, "--listen", "127.0.0.1:%d" % port, "--database", database], capture_output=True,
                         text=True, timeout=10 * SCALE)
    taken.close()
    check(run.returncode == 1 and "cannot listen" in run.stderr, "a taken port: %d %s" % (run.returncode, run.stderr))
    for args in (["--listen", "nowhere"], ["--listen", "127.0.0.1:99999"], ["--frobnicate"]):
        run = subprocess.run([SERVER] + args, capture_output=True, text=True, timeout=10 * SCALE)
        check(run.returncode == 2 and "tumbrill-server: " in run.stderr, "%s: %d %s" % (args, run.returncode, run.stderr))
    run = subprocess.run([SERVER, "--help"], capture_output=True, text=True, timeout=10 * SCALE)
    check(run.returncode == 0 and "--database" in run.stdout and max(map(len, run.stdout.splitlines())) <= 80,
          "--help")
    print("command line: a taken port 1, bad options 2, --help")


def test_two_servers(database, site):
    """Two servers on one PostgreSQL: one table, nothing lost, one copy of each."""
    a, b = Server(database, site), Server(database, site)
    try:
        recordings = [variant(TWICE, 300 + n) for n in range(20)]
        jobs = [(server, n) for n in range(len(recordings)) for server in (a, b)]
        # Four at once: within what one address may have under way on each.
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(lambda job: (job[1], job[0].submit("T%d" % job[1], recordings[job[1]])), jobs))
        by_recording = {}
        for n, (status, text) in results:
            check(status in (200, 201), "two servers: %d %s" % (status, text))
            by_recording.setdefault(n, []).append((status, [g["id"] for g in json.loads(text)["games"]]))
        for n, answers in by_recording.items():
            check(sorted(s for s, _ in answers) == [200, 201], "recording %d sent to both: %s" % (n, answers))
            check(answers[0][1] == answers[1][1], "recording %d: both servers give the same ids" % n)
        for server in (a, b):
            for n, answers in by_recording.items():
                for game_id in answers[0][1]:
                    status, text = server.request("/api/games/%d" % game_id)
                    check(status == 200 and json.loads(text)["name"] == "T%d" % n, "%s: game %d of recording %d: %s"
                          % (server.url, game_id, n, text[:200]))
        print("two servers: %d recordings sent to both at once, each kept once, one table" % len(recordings))
    finally:
        a.stop()
        b.stop()


def start_postgresql(folder):
    """A cluster of the test's own, owned by an unprivileged user; its URI."""
    binaries = sorted(pathlib.Path("/usr/lib/postgresql").glob("*/bin/initdb"))
    if not binaries:
        print("skipped: no PostgreSQL here (Debian's package postgresql)")
        sys.exit(77)
    bin_dir = binaries[-1].parent
    user = "nobody" if os.geteuid() == 0 else pwd.getpwuid(os.geteuid()).pw_name
    data = folder / "cluster"
    data.mkdir()
    if os.geteuid() == 0:
        shutil.chown(folder, user)
        shutil.chown(data, user)
    as_user = ["runuser", "-u", user, "--"] if os.geteuid() == 0 else []
    run = subprocess.run(as_user + [str(bin_dir / "initdb"), "-D", str(data), "-A", "trust", "-U", "tumbrill"],
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        print("skipped: initdb could not make a cluster here: " + run.stderr[-500:])
        sys.exit(77)
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    run = subprocess.run(as_user + [str(bin_dir / "pg_ctl"), "-D", str(data), "-l", str(folder / "log"), "-w", "-t",
                                    "60", "-o", "-c listen_addresses=127.0.0.1 -p %d -k %s" % (port, folder), "start"],
                         capture_output=True, text=True, timeout=90)
    if run.returncode != 0:
        raise AssertionError("PostgreSQL did not start: " + run.stdout + run.stderr)
    stop = as_user + [str(bin_dir / "pg_ctl"), "-D", str(data), "-m", "immediate", "stop"]
    return "postgresql://tumbrill@127.0.0.1:%d/postgres" % port, stop


def main():
    folder = pathlib.Path(tempfile.mkdtemp(prefix="tumbrill-server-test-"))
    os.chmod(folder, 0o755)
    site = folder / "site"
    site.mkdir()
    (site / "index.html").write_text("<!DOCTYPE html><title>the web build</title>\n")
    stop_database = None
    try:
        if DATABASE == "postgresql":
            database, stop_database = start_postgresql(folder)
        else:
            database = str(folder / "leaderboard.sqlite")
        server = Server(database, str(site))
        try:
            test_api(server)
            test_limits(server)
        finally:
            status = server.stop()
        check(status == 0, "SIGTERM ends the server with status 0, not %d" % status)
        test_crash(database, str(site))
        test_command_line(database, str(site))
        if DATABASE == "postgresql":
            test_two_servers(database, str(site))
        print("1 passed, 0 failed")
    finally:
        if stop_database:
            subprocess.run(stop_database, capture_output=True, timeout=60)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
