# SPDX-License-Identifier: MIT
"""./run alone, in a copy of its tree with a stand-in cmake, package step
and game: what the program prints on stdout is all that ./run prints there.
When nothing needs building ./run prints nothing of its own; what the
build and the package step print goes to stderr; a build that fails ends
./run with its status and the game is not started. Every run has a limit of
a few seconds.

Usage: run_script_test.py
Exit status 0: passed; 1: failed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from script_checks import Failure, check  # noqa: E402

LIMIT = 10  # seconds for each run

# What ninja prints, through cmake --build, when nothing needs building, and
# when something does.
NOTHING_TO_DO = "[0/2] Re-checking globbed directories...\nninja: no work to do.\n"
WORK = "[0/2] Re-checking globbed directories...\n[1/2] Building CXX object share_link.cpp.o\n[2/2] Linking tumbrill\n"

FAKE_CMAKE = """#!/bin/sh
# Configuring says what it does on stdout; building prints what the test asks.
if [ "$1" = "--build" ]; then
    cat "$TUMBRILL_FAKE_BUILD_SAYS"
    [ -n "$TUMBRILL_FAKE_BUILD_WARNS" ] && echo "$TUMBRILL_FAKE_BUILD_WARNS" >&2
    exit "${TUMBRILL_FAKE_BUILD_STATUS:-0}"
fi
echo "-- Configuring done"
"""
FAKE_GAME = """#!/bin/sh
echo "https://tumbrill.example/play/#watch=abc"
"""
FAKE_PACKAGES = """ensure_packages() {
    [ -n "${TUMBRILL_FAKE_INSTALL:-}" ] && echo "Installing: $TUMBRILL_FAKE_INSTALL"
    return 0
}
"""


def write(path, text, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    if executable:
        os.chmod(path, 0o755)


def main():
    scratch = tempfile.mkdtemp(prefix="tumbrill-run-")
    try:
        tree = os.path.join(scratch, "tree")
        os.makedirs(tree)
        shutil.copy(os.path.join(ROOT, "run"), tree)
        write(os.path.join(tree, "tools", "sh", "ensure-packages.sh"), FAKE_PACKAGES)
        write(os.path.join(tree, "build", "tumbrill"), FAKE_GAME, executable=True)
        write(os.path.join(scratch, "bin", "cmake"), FAKE_CMAKE, executable=True)
        says = os.path.join(scratch, "build-says.txt")
        link = "https://tumbrill.example/play/#watch=abc\n"
        cases = [
            # (what, the build prints, packages installed, build status, stdout, stderr)
            ("nothing to build", NOTHING_TO_DO, "", 0, link, ""),
            ("a build with work", WORK, "", 0, link,
             "[1/2] Building CXX object share_link.cpp.o\n[2/2] Linking tumbrill\na compiler's warning\n"),
            ("packages installed first", NOTHING_TO_DO, "emscripten", 0, link, "Installing: emscripten\n"),
            ("a build that fails", WORK, "", 3, "", None),
        ]
        for what, build_says, install, status, out, err in cases:
            warns = "a compiler's warning" if build_says == WORK else ""
            write(says, build_says)
            env = dict(os.environ, PATH=os.path.join(scratch, "bin") + os.pathsep + os.environ["PATH"],
                       TUMBRILL_FAKE_BUILD_SAYS=says, TUMBRILL_FAKE_INSTALL=install,
                       TUMBRILL_FAKE_BUILD_STATUS=str(status), TUMBRILL_FAKE_BUILD_WARNS=warns)
            result = subprocess.run(["bash", os.path.join(tree, "run"), "--share-link", "F", "--site", "U"],
                                    env=env, capture_output=True, text=True, timeout=LIMIT)
            check(result.returncode == status, f"{what}: ./run ended with {result.returncode}, not {status}")
            check(result.stdout == out, f"{what}: stdout is {result.stdout!r}, not {out!r}")
            if err is not None:
                check(result.stderr == err, f"{what}: stderr is {result.stderr!r}, not {err!r}")
        print("./run: stdout is the program's alone")
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
