# SPDX-License-Identifier: MIT
"""A tumbrill-server of the test's own, on a port of its choosing on
127.0.0.1, for the scripts that send it games."""

import subprocess

from script_checks import Failure


def start(server, database, site=None, cwd=None):
    """Starts the server and waits for the line that names its address:
    the process, its stdout and stderr piped, and that address."""
    args = [server, "--listen", "127.0.0.1:0", "--database", database] + (["--site", site] if site else [])
    process = subprocess.Popen(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if "the leaderboard at http://127.0.0.1:" not in line:
        process.kill()
        raise Failure("the leaderboard server did not start: %r %r" % (line, process.stderr.read()))
    return process, line.split("the leaderboard at ")[1].split()[0]
