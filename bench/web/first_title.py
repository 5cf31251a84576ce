#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The time from page load to the first whole title screen, for builds of
the page side by side: in N interleaved rounds (A B C, then C B A, so
that no build always follows another), each load in a headless
Chromium of its own, started fresh with an empty profile. A first visit
finds the cache cold; a return visit, in the same browser a few seconds
later, finds the browser's cache and the page's service worker (if the
build has one) in place. Prints the median and the interquartile range of
each, and each median over the last build's.

Usage: first_title.py [--rounds N] SITE TUMBRILL SITE TUMBRILL...
  SITE      a build's web site folder (build/web/site)
  TUMBRILL  the same build's desktop program, whose headless title
            screen is the picture waited for
  N         rounds of one load of each build (default 40)
"""

import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "browser"))
import browser_test  # noqa: E402
from web_figures import first_whole_title  # noqa: E402

# Long enough for the service worker, registered a second after the first
# picture, to install and take over before the return visit.
BETWEEN_VISITS = 3


def visits(site, expected_sums, folder):
    server = browser_test.Server(site)
    browser = browser_test.Browser(server.url, folder)
    try:
        first = first_whole_title(browser, expected_sums)
        time.sleep(BETWEEN_VISITS)
        return first * 1000, first_whole_title(browser, expected_sums) * 1000
    finally:
        browser.quit()
        server.stop()


def spread(times):
    quartiles = statistics.quantiles(times, n=4, method="inclusive")
    return statistics.median(times), quartiles[0], quartiles[2]


def main():
    arguments = sys.argv[1:]
    rounds = 40
    if arguments[:1] == ["--rounds"] and len(arguments) > 1 and arguments[1].isdigit():
        rounds, arguments = int(arguments[1]), arguments[2:]
    if len(arguments) < 4 or len(arguments) % 2 or rounds < 2:
        sys.exit(__doc__)
    builds = [tuple(arguments[i:i + 2]) for i in range(0, len(arguments), 2)]
    folder = tempfile.mkdtemp(prefix="tumbrill-first-title-")
    expected = []
    for number, (_, binary) in enumerate(builds):
        headless = browser_test.Headless(binary, os.path.join(folder, str(number)))
        os.makedirs(headless.folder)
        expected.append({browser_test.checksum(p) for p in headless.picture([], 1.0)})
    times = [{"first visit": [], "return visit": []} for _ in builds]
    order = list(range(len(builds)))
    for round in range(rounds):
        for number in order if round % 2 == 0 else order[::-1]:
            first, again = visits(builds[number][0], expected[number], folder)
            times[number]["first visit"].append(first)
            times[number]["return visit"].append(again)
        print(f"round {round + 1}: " + ", ".join(f"{site} {t['first visit'][-1]:.0f} / {t['return visit'][-1]:.0f} ms"
                                                 for (site, _), t in zip(builds, times)), flush=True)
    for visit in ("first visit", "return visit"):
        figures = [spread(t[visit]) for t in times]
        for (site, _), (median, low, high) in zip(builds, figures):
            print(f"{visit}, {site}: median {median:.0f} ms, interquartile {low:.0f} to {high:.0f} ms, of {rounds}; "
                  f"over the last build's median {median / figures[-1][0]:.2f}")


if __name__ == "__main__":
    main()
