#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The leaderboard's server started as a player starts it, in a second:

    start_test.py TUMBRILL_SERVER

on port 0 it says the port it took and answers there, and SIGTERM ends it
with status 0. (server_test.py holds it to everything else, at length.)"""
import json
import os
import signal
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import leaderboard_server  # noqa: E402
from script_checks import Failure, check  # noqa: E402

SCALE = int(os.environ.get("TUMBRILL_TIMEOUT_SCALE", "1"))


def main():
    with tempfile.TemporaryDirectory() as folder:
        server, url = leaderboard_server.start(sys.argv[1], os.path.join(folder, "lb.sqlite"))
        try:
            port = int(url.rstrip("/").rsplit(":", 1)[1])
            check(port != 0, f"the server says it listens at {url}")
            with urllib.request.urlopen(url + "api/leaderboard", timeout=5 * SCALE) as reply:
                table = json.loads(reply.read())
            check(reply.status == 200 and table["games"] == [], f"a new table at {url}: {reply.status} {table}")
            server.send_signal(signal.SIGTERM)
            status = server.wait(timeout=5 * SCALE)
            check(status == 0, f"SIGTERM ended the server with {status}")
        except Failure as failure:
            print(f"FAIL: {failure}")
            return 1
        finally:
            server.kill()
            server.wait()
    print("the server started, answered at the port it told and ended on SIGTERM")
    return 0


if __name__ == "__main__":
    sys.exit(main())
