# SPDX-License-Identifier: MIT
# Builds the web version with Debian's emscripten. Sourced by ./run and ./test.
#
#   build_web HOST_BUILD WEB_BUILD [CMAKE_OPTION...]
#
# HOST_BUILD is a configured desktop build: its font table generator runs on
# this machine, and its icons are the page's. The static files of the page end up in WEB_BUILD.
build_web() {
    local host="$1" web="$2"
    shift 2
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
    # emscripten's optimiser needs Debian's acorn; the node on PATH may not
    # be Debian's and would not look in Debian's folder of node modules.
    local acorn modules
    acorn="$(dpkg -L node-acorn | grep '/acorn/package.json$' | head -n 1)"
    modules="$(dirname "$(dirname "$acorn")")"
    cmake --build "$host" --target psf_to_table icons > /dev/null
    NODE_PATH="$modules" emcmake cmake -S "$root" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTUMBRILL_PSF_TO_TABLE="$host/psf_to_table" -DTUMBRILL_ICONS="$host/icons" -DTUMBRILL_NODE_PATH="$modules" "$@" > /dev/null
    cmake --build "$web"
}
