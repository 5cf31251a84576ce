# SPDX-License-Identifier: MIT
"""tools/serve_site.py alone: it serves a folder on 127.0.0.1 only, at the
address it prints; the command it prints makes links for exactly that
address; Ctrl+C stops it cleanly; a port that cannot be had and a folder
that is not there are refused with a message that names them. Every run
has a limit of a few seconds.

Usage: serve_site_test.py
Exit status 0: passed; 1: failed.
"""

import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tools", "serve_site.py")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from script_checks import Failure, check  # noqa: E402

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
        except (Failure, subprocess.TimeoutExpired, OSError) as failure:
            print(f"FAILED: {failure}")
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
