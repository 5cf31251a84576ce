#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves the web version's folder on this machine alone (127.0.0.1), for
playing in a browser and for share links to it: prints the page's address
and the command that makes links that open there.

Usage: serve_site.py FOLDER [PORT] [--program COMMAND]
  PORT      the port to serve on; 0 (the default) takes a free one
  COMMAND   the game's command in the line printed (default: tumbrill)
Ctrl+C stops the server (status 0). Status 1: the port cannot be had;
2: a wrong command line or a folder that is not there.
"""

import functools
import http.server
import os
import shlex
import sys


def main(argv):
    program = "tumbrill"
    if "--program" in argv:
        at = argv.index("--program")
        if at + 1 >= len(argv):
            print(__doc__, file=sys.stderr)
            return 2
        program = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
    if len(argv) not in (1, 2) or (len(argv) == 2 and not argv[1].isdigit()):
        print(__doc__, file=sys.stderr)
        return 2
    folder, port = argv[0], int(argv[1]) if len(argv) == 2 else 0
    if not os.path.isdir(folder):
        print(f"serve_site.py: {folder}: no such folder (build the web version first: ./run --web)", file=sys.stderr)
        return 2
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except (OSError, OverflowError) as error:
        reason = error.strerror if isinstance(error, OSError) and error.strerror else str(error)
        print(f"serve_site.py: cannot serve on 127.0.0.1 port {port}: {reason}", file=sys.stderr)
        return 1
    site = f"http://127.0.0.1:{server.server_address[1]}/"
    print(f"The game: {site}")
    print(f"Links that replay a recording there: {shlex.quote(program)} --share-link FILE --site {site}")
    print("Ctrl+C stops the server.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
