# SPDX-License-Identifier: MIT
"""tools/serve_site.py alone: it serves a folder on 127.0.0.1 only, at the
address it prints; the command it prints makes links for exactly that
address; Ctrl+C stops it cleanly; a port that cannot be had and a folder
that is not there are refused with a message that names them. It serves the
folder's own files and nothing else (no listings, no link out, no path
out); idle connections are closed and its threads stay few however many
connections wait; 300 downloads at once all come whole. Every run and
answer has a limit of a few seconds.

Usage: serve_site_test.py
Exit status 0: passed; 1: failed.
"""

import http.client
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tools", "serve_site.py")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from script_checks import Failure, check  # noqa: E402
from serve_site import IDLE_SECONDS, MOST_AT_ONCE  # noqa: E402

LIMIT = 10  # seconds for each run and each answer


def lines_of(process, count):
    """The first lines the server prints, within the limit."""
    lines, text = [], ""
    while len(lines) < count:
        ready, _, _ = select.select([process.stdout], [], [], LIMIT)
        check(ready, f"the server printed {lines} and then nothing for {LIMIT} s")
        chunk = os.read(process.stdout.fileno(), 4096).decode()
        check(chunk, f"the server ended after printing {lines + [text]}")
        text += chunk
        *done, text = text.split("\n")
        lines += done
    return lines


def listening_addresses(port):
    """The local addresses of the sockets that listen on the port, as
    /proc/net/tcp and tcp6 write them (hex)."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        if not os.path.exists(table):
            continue
        with open(table) as f:
            for row in f.readlines()[1:]:
                local, state = row.split()[1], row.split()[3]
                address, hex_port = local.rsplit(":", 1)
                if state == "0A" and int(hex_port, 16) == port:
                    found.append(address)
    return found


def serves_and_stops(folder):
    process = subprocess.Popen([sys.executable, SERVER, folder, "--program", "build/my tumbrill"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        game, command, stop = lines_of(process, 3)
        check(game.startswith("The game: http://127.0.0.1:") and game.endswith("/"), f"the address line: {game!r}")
        site = game.split(": ", 1)[1]
        port = int(site.split(":")[2].rstrip("/"))
        check(port > 0, f"the port printed: {site}")
        check(command == f"Links that replay a recording there: 'build/my tumbrill' --share-link FILE --site {site}",
              f"the command line: {command!r}")
        check("Ctrl+C" in stop, f"the last line: {stop!r}")
        with urllib.request.urlopen(site, timeout=LIMIT) as answer:
            check(answer.read() == b"the page\n", "the site does not answer with the folder's index.html")
        with urllib.request.urlopen(site + "tumbrill.wasm", timeout=LIMIT) as answer:
            check(answer.headers["Content-Type"] == "application/wasm",
                  f"tumbrill.wasm is served as {answer.headers['Content-Type']}, which browsers do not stream")
        addresses = listening_addresses(port)
        check(addresses == ["0100007F"], f"the server listens on {addresses} (hex), not on 127.0.0.1 alone")
        process.send_signal(signal.SIGINT)
        status = process.wait(timeout=LIMIT)
        said = process.stderr.read().decode()
        check(status == 0 and "Traceback" not in said, f"Ctrl+C ended the server with {status}: {said}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


class Served:
    """The server on a free port for the folder, killed at the end; what it
    says on stderr goes to a file (a pipe no one reads would fill)."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        self.said = tempfile.TemporaryFile()
        self.process = subprocess.Popen([sys.executable, SERVER, self.folder], stdout=subprocess.PIPE,
                                        stderr=self.said)
        game = lines_of(self.process, 3)[0]
        self.port = int(game.rsplit(":", 1)[1].rstrip("/"))
        return self

    def __exit__(self, *exception):
        self.process.kill()
        self.process.wait()
        self.said.seek(0)
        said = self.said.read().decode(errors="replace")
        self.said.close()
        if exception[0] is None:
            check("Traceback" not in said, f"the server printed a trace: {said[-2000:]}")

    def get(self, path):
        """The status and body of a GET of `path`, sent as it stands."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=LIMIT)
        try:
            connection.request("GET", path)
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def threads(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            return int(next(line for line in status if line.startswith("Threads:")).split()[1])


def only_the_sites_files(root):
    """What is in the folder is served; a folder's listing, what a link
    leads to outside it and a path that climbs out of it are not found."""
    site, outside = os.path.join(root, "site"), os.path.join(root, "outside")
    os.makedirs(os.path.join(site, "sub"))
    os.makedirs(os.path.join(site, "linked"))
    os.makedirs(outside)
    for name, text in ((os.path.join(site, "index.html"), "the page\n"), (os.path.join(site, "sub", "a.txt"), "a\n"),
                       (os.path.join(outside, "secret.txt"), "secret\n")):
        with open(name, "w") as f:
            f.write(text)
    os.symlink("index.html", os.path.join(site, "alias.html"))
    os.symlink(os.path.join(outside, "secret.txt"), os.path.join(site, "out.txt"))
    os.symlink("../outside/secret.txt", os.path.join(site, "relative.txt"))
    os.symlink(outside, os.path.join(site, "outdir"))
    os.symlink(os.path.join(outside, "secret.txt"), os.path.join(site, "linked", "index.html"))
    cases = [("/", 200, b"the page\n"), ("/alias.html", 200, b"the page\n"), ("/sub/a.txt", 200, b"a\n"),
             ("/sub/", 404, None), ("/out.txt", 404, None), ("/relative.txt", 404, None),
             ("/outdir/secret.txt", 404, None), ("/outdir/", 404, None), ("/linked/", 404, None),
             ("/../outside/secret.txt", 404, None), ("/%2e%2e/outside/secret.txt", 404, None),
             ("/sub/../../outside/secret.txt", 404, None)]
    with Served(site) as server:
        for path, status, body in cases:
            got, text = server.get(path)
            check(got == status and (body is None or text == body) and b"secret" not in text
                  and b"a.txt" not in text, f"GET {path}: {got} {text[:200]!r}, not {status}")


def idle_connections_are_closed(site):
    """Connections that send nothing, twice as many as it serves at once:
    its threads stay as few as it says, each connection is closed, and the
    page is served once they are gone."""
    with Served(site) as server:
        idle = [socket.create_connection(("127.0.0.1", server.port), timeout=LIMIT)
                for _ in range(2 * MOST_AT_ONCE)]
        try:
            most = 0
            for _ in range(10):
                most = max(most, server.threads())
                time.sleep(0.1)
            check(most <= MOST_AT_ONCE + 1,
                  f"{len(idle)} idle connections keep {most} threads (at most {MOST_AT_ONCE} and the listener)")
            deadline = time.monotonic() + 2 * IDLE_SECONDS + 2 * LIMIT
            for number, connection in enumerate(idle):
                connection.settimeout(max(0.1, deadline - time.monotonic()))
                try:
                    check(connection.recv(1) == b"", f"idle connection {number} was sent something")
                except ConnectionResetError:
                    pass
                except socket.timeout:
                    raise Failure(f"idle connection {number} of {len(idle)} still open after "
                                  f"{2 * IDLE_SECONDS + 2 * LIMIT} s")
        finally:
            for connection in idle:
                connection.close()
        check(server.get("/") == (200, b"the page\n"), "the page after the idle connections")


def parallel_downloads_are_whole(site):
    """300 downloads of one file started at the same moment, each waiting
    for the server no longer than the limit: each comes whole (a queue too
    short for them drops connections, and the system tries them again only
    after seconds)."""
    body = os.urandom(1 << 18)
    with open(os.path.join(site, "big.bin"), "wb") as f:
        f.write(body)
    count, whole, failures = 300, [], []
    start = threading.Barrier(count, timeout=6 * LIMIT)

    def download():
        try:
            url = f"http://127.0.0.1:{server.port}/big.bin"
            start.wait()
            with urllib.request.urlopen(url, timeout=LIMIT) as answer:
                if answer.read() == body:
                    whole.append(1)
                    return
            failures.append("a short or wrong body")
        except (OSError, threading.BrokenBarrierError) as error:
            failures.append(f"{type(error).__name__}: {error}")

    with Served(site) as server:
        downloads = [threading.Thread(target=download) for _ in range(count)]
        for thread in downloads:
            thread.start()
        for thread in downloads:
            thread.join(6 * LIMIT)
        check(len(whole) == count, f"{len(whole)} of {count} downloads whole; the others: {failures[:5]}")


def refusals(folder):
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen()
    port = taken.getsockname()[1]
    cases = [([folder, str(port)], 1, f"cannot serve on 127.0.0.1 port {port}"),
             ([os.path.join(folder, "missing")], 2, os.path.join(folder, "missing") + ": no such folder"),
             ([folder, "eighty"], 2, "Usage:"),
             ([folder, "--program"], 2, "Usage:")]
    try:
        for args, want, words in cases:
            result = subprocess.run([sys.executable, SERVER] + args, capture_output=True, text=True, timeout=LIMIT)
            check(result.returncode == want and words in result.stderr and not result.stdout,
                  f"{args}: status {result.returncode}, said {result.stdout!r} {result.stderr!r}")
    finally:
        taken.close()


def main():
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write("the page\n")
        open(os.path.join(folder, "tumbrill.wasm"), "wb").close()
        try:
            serves_and_stops(folder)
            refusals(folder)
            parallel_downloads_are_whole(folder)
            idle_connections_are_closed(folder)
        except (Failure, subprocess.TimeoutExpired, OSError) as failure:
            print(f"FAILED: {failure}")
            return 1
    with tempfile.TemporaryDirectory() as root:
        try:
            only_the_sites_files(root)
        except (Failure, subprocess.TimeoutExpired, OSError) as failure:
            print(f"FAILED: {failure}")
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
