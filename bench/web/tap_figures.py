# SPDX-License-Identifier: MIT
"""Taps that moved the piece in the page, in the default and in the
responsive keys: 24 taps of 30 ms (Left and Right in turn, a few clock
steps apart) on a falling piece at level 0 in headless Chromium, through
DevTools key events and through the touch pad of an emulated phone, as
bench/measure_latency.py counts them in the desktop's window. The
responsive keys are switched in the page's storage before the page loads,
as the settings panel keeps them.

Usage: tap_figures.py WEB_SITE TUMBRILL [TAPS]
"""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "browser"))
import browser_test  # noqa: E402


def taps_moved(server, headless, folder, responsive, device, taps):
    browser = browser_test.Browser(server.url, folder)
    try:
        browser.driver.get(server.url)
        stored = {"volume": 100, "keys": {}, "responsive": True} if responsive else None
        browser.js("if (arguments[0]) localStorage.setItem('tumbrill-settings', arguments[0]);"
                   "else localStorage.removeItem('tumbrill-settings');", json.dumps(stored) if stored else "")
        keys = browser_test.TouchScreen(browser) if device == "touch pad" else browser
        browser.load()
        browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
        if device == "touch pad":
            keys.tap_at(195, 100)  # the pad shows from the first touch
        browser_test.choose_start_level(browser, headless, 0, keys)
        return browser_test.short_taps(browser, browser_test.timed_tap(keys), taps)
    finally:
        browser.quit()


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    site, binary = sys.argv[1:3]
    taps = int(sys.argv[3]) if len(sys.argv) == 4 else 24
    folder = tempfile.mkdtemp(prefix="tumbrill-taps-")
    server = browser_test.Server(site)
    try:
        headless = browser_test.Headless(binary, folder)
        print("| mode | key events: taps that moved the piece | touch pad: taps that moved the piece |")
        print("|---|---|---|")
        for responsive in (False, True):
            moved = [taps_moved(server, headless, folder, responsive, device, taps)
                     for device in ("key events", "touch pad")]
            print(f"| {'responsive' if responsive else 'default'} | "
                  + " | ".join(f"{m} of {taps} (ratio {m / taps:.2f})" for m in moved) + " |")
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
