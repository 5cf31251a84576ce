#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web version and the measurement of what Asyncify costs, and
# prints the web version's figures (web_figures.py says which).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
. "$here/tools/sh/ensure-packages.sh"
ensure_packages emscripten node-acorn chromium chromium-driver python3-selenium
. "$here/tools/sh/build-web.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$here/build" --target tumbrill
build_web "$here/build" "$here/build/web"
build_web "$here/build" "$here/build/web-bench" -DTUMBRILL_WEB_BENCH=ON
/usr/bin/python3 "$here/bench/web/web_figures.py" "$here/build/web/site" "$here/build/tumbrill" "$here/build/web-bench"
/usr/bin/python3 "$here/bench/web/tap_figures.py" "$here/build/web/site" "$here/build/tumbrill"
