# SPDX-License-Identifier: MIT
# Installs the Debian packages the build and the tests need, when missing.
# Sourced by ./run, ./test and ./benchmark.
tumbrill_packages="g++ cmake gettext po4a ninja-build pkg-config libsdl2-dev libgtest-dev libgmock-dev libpng-dev zlib1g-dev libcli11-dev libtomlplusplus-dev console-data libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libcpp-httplib-dev nlohmann-json3-dev libpqxx-dev libsqlite3-dev libssl-dev"

ensure_packages() {
    # Without apt (another distribution) the packages are the system's own
    # business: the build says what it misses.
    if ! command -v apt-get > /dev/null 2>&1 || ! command -v dpkg-query > /dev/null 2>&1; then
        echo "No apt-get here: skipping the package step. The build and the tests use (Debian names):"
        echo "  $tumbrill_packages $*"
        return 0
    fi
    local missing=""
    for package in $tumbrill_packages "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}
