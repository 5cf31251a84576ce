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

Only the folder's own files are served: no folder listings, nothing a link
leads to outside it. A connection that sends nothing for IDLE_SECONDS is
closed; at most MOST_AT_ONCE connections are served at once, the others wait
their turn in a queue of QUEUED.
"""

import http.server
import os
import shlex
import sys
import threading

IDLE_SECONDS = 5
MOST_AT_ONCE = 32
QUEUED = 1024


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the files under `site`, a folder's real path."""

    timeout = IDLE_SECONDS
    site = "/"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=self.site, **kwargs)

    def inside(self, path):
        return os.path.commonpath([os.path.realpath(path), self.site]) == self.site

    def send_head(self):
        path = self.translate_path(self.path)
        served = [path]
        if os.path.isdir(path):
            served += [os.path.join(path, index) for index in ("index.html", "index.htm")]
        if not all(self.inside(place) for place in served):
            self.send_error(http.server.HTTPStatus.NOT_FOUND, "File not found")
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(http.server.HTTPStatus.NOT_FOUND, "File not found")
        return None


class SiteServer(http.server.ThreadingHTTPServer):
    """A thread for each connection, MOST_AT_ONCE threads at most: the next
    connection is taken from the queue when one of them ends."""

    request_queue_size = QUEUED

    def __init__(self, address, handler):
        self.free = threading.BoundedSemaphore(MOST_AT_ONCE)
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        self.free.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.free.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.free.release()

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if not isinstance(error, (ConnectionError, TimeoutError)):
            super().handle_error(request, client_address)
            return
        # A browser that left, or stopped reading mid-file: one line, no trace.
        print(f"serve_site.py: {client_address[0]}:{client_address[1]}: {error}", file=sys.stderr)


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
    handler = type("Handler", (SiteHandler,), {"site": os.path.realpath(folder)})
    try:
        server = SiteServer(("127.0.0.1", port), handler)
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
