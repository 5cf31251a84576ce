# SPDX-License-Identifier: MIT
"""The web version's figures: the size of what a browser loads, the time from
page load to the first whole title screen in headless Chromium (median of
several loads, the cache off), the CPU the page takes at rest on the title
screen, in the demo and in a paused game (its main thread, and all of
Chromium's processes beside the same for floor.html, a page that only
shows a 320 x 200 canvas changing at the game's clock, still for the
paused game, and still but woken at every step of the clock as the game's
waiting loops are), and what Asyncify
costs the game's code in size and speed (the two builds of
asyncify_cost.cpp, on node).

Usage: web_figures.py WEB_SITE TUMBRILL BENCH_BUILD
       web_figures.py --paused ROUNDS WEB_SITE TUMBRILL [BEFORE_WEB_SITE]

The second form measures the paused game alone (of this site and, given, of
another build's) beside floor.html?still, ?clock and ?pads, every case once a
round, in turn, so that a change in the machine's load falls on all of them
alike; it prints each round and the median and range of each case.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "browser"))
import browser_test  # noqa: E402

LOADS = 9
MIB = 1024 * 1024


def first_whole_title(browser, expected_sums):
    browser.driver.get(browser.url)
    browser.wait_for(lambda: browser.js("return !!(window.tumbrill && window.tumbrill.state())"), "the game")
    def shown():
        return [p["at"] for p in browser.js("return window.tumbrill.pictures()") if p["sum"] in expected_sums]
    return browser.wait_for(shown, "the whole title screen")[0] / 1000


def cpu_share(browser, seconds):
    """Shares of one core the page's main thread took over `seconds`: all
    of its tasks, and the script alone (the game and its back end)."""
    def metrics():
        values = browser.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        return {m["name"]: m["value"] for m in values}
    before, start = metrics(), time.monotonic()
    time.sleep(seconds)
    after, elapsed = metrics(), time.monotonic() - start
    return tuple((after[k] - before[k]) / elapsed * 100 for k in ("TaskDuration", "ScriptDuration"))


def chromium_ticks(browser):
    """CPU clock ticks used so far by all of Chromium's processes (the
    driver's descendants)."""
    parents, ticks = {}, {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(name)] = int(fields[1])
        ticks[int(name)] = int(fields[11]) + int(fields[12])
    root = browser.driver.service.process.pid

    def under(pid):
        while pid > 1:
            pid = parents.get(pid, 0)
            if pid == root:
                return True
        return False
    return sum(t for pid, t in ticks.items() if under(pid))


def all_chromium_share(browser, seconds):
    """The share of one core all of Chromium's processes took over `seconds`."""
    before, start = chromium_ticks(browser), time.monotonic()
    time.sleep(seconds)
    after, elapsed = chromium_ticks(browser), time.monotonic() - start
    return (after - before) / os.sysconf("SC_CLK_TCK") / elapsed * 100


def paused_game(browser, headless):
    """Brings the page to a paused game at level 0, its sound started by the
    keys and at rest again."""
    browser.load()
    browser_test.choose_start_level(browser, headless, 0)
    browser.press("P")


def paused_rounds(rounds, site, binary, before_site):
    folder = tempfile.mkdtemp(prefix="tumbrill-web-figures-")
    headless = browser_test.Headless(binary, folder)
    servers = {"a paused game": browser_test.Server(site)}
    if before_site:
        servers["a paused game, the build before"] = browser_test.Server(before_site)
    floor = browser_test.Server(os.path.dirname(os.path.abspath(__file__)))
    browser = browser_test.Browser(servers["a paused game"].url, folder)
    cases = list(servers) + ["floor.html?still", "floor.html?clock", "floor.html?pads"]
    shares = {case: [] for case in cases}
    try:
        for round_number in range(1, rounds + 1):
            for case in cases:
                if case in servers:
                    browser.url = servers[case].url
                    paused_game(browser, headless)
                else:
                    browser.driver.get(floor.url + case)
                time.sleep(3)
                shares[case].append(all_chromium_share(browser, 10))
            print(f"round {round_number}: " + ", ".join(f"{case} {shares[case][-1]:.2f} %" for case in cases),
                  flush=True)
    finally:
        browser.quit()
        for server in list(servers.values()) + [floor]:
            server.stop()
    for case in cases:
        values = shares[case]
        print(f"{case}: all of Chromium, median {statistics.median(values):.2f} % of one core "
              f"({min(values):.2f}-{max(values):.2f}, {rounds} rounds of 10 s)")
    for case in servers:
        for against in ("floor.html?still", "floor.html?clock", "floor.html?pads"):
            ratios = [a / b for a, b in zip(shares[case], shares[against])]
            print(f"{case} against {against}: ratio of the medians "
                  f"{statistics.median(shares[case]) / statistics.median(shares[against]):.2f}, "
                  f"round by round {min(ratios):.2f}-{max(ratios):.2f} (budget 1.5)")


def main():
    if sys.argv[1] == "--paused":
        rounds, site, binary = int(sys.argv[2]), sys.argv[3], sys.argv[4]
        paused_rounds(rounds, site, binary, sys.argv[5] if len(sys.argv) > 5 else None)
        return
    site, binary, bench = sys.argv[1:4]
    folder = tempfile.mkdtemp(prefix="tumbrill-web-figures-")
    size = sum(os.path.getsize(os.path.join(top, f)) for top, _, files in os.walk(site) for f in files)
    print(f"the page's files, all of them: {size / 1024:.1f} KiB = {size / MIB:.3f} MiB; "
          f"budget 1 MiB, ratio {size / MIB:.2f}")

    headless = browser_test.Headless(binary, folder)
    expected = {browser_test.checksum(p) for p in headless.picture([], 1.0)}
    server = browser_test.Server(site)
    browser = browser_test.Browser(server.url, folder)
    try:
        browser.driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        browser.driver.execute_cdp_cmd("Performance.enable", {})
        times = [first_whole_title(browser, expected) for _ in range(LOADS)]
        median = statistics.median(times)
        print(f"page load to the first whole title screen: median {median * 1000:.0f} ms of {LOADS} "
              f"(from {min(times) * 1000:.0f} to {max(times) * 1000:.0f}); budget 1 s, ratio {median:.2f}")
        time.sleep(3)
        shares = {}
        for where in ("the title screen", "the demo", "a paused game", "floor.html", "floor.html?still",
                      "floor.html?clock"):
            if where == "the demo":
                browser.wait_for(lambda: any(c != 176 for row in browser.state()["board"] for c in row),
                                 "the demo", timeout=40, every=0.5)
            elif where == "a paused game":
                paused_game(browser, headless)
            elif where == "floor.html":
                floor = browser_test.Server(os.path.dirname(os.path.abspath(__file__)))
                browser.driver.get(floor.url + "floor.html")
            elif where.startswith("floor.html?"):
                browser.driver.get(floor.url + where)
            time.sleep(3)
            main_thread = cpu_share(browser, 10)[0]
            shares[where] = all_chromium_share(browser, 10)
            print(f"CPU at rest, {where} (10 s): all of Chromium {shares[where]:.1f} % of one core, "
                  f"the page's main thread {main_thread:.1f} %")
        floor.stop()
        for where, against in (("the title screen", "floor.html"), ("the demo", "floor.html"),
                               ("a paused game", "floor.html?still"), ("a paused game", "floor.html?clock")):
            print(f"all of Chromium, {where} against {against}: ratio {shares[where] / shares[against]:.2f} "
                  f"(budget 1.5)")
    finally:
        browser.quit()
        server.stop()

    # Seven runs of each, taken in turn, against a busy machine's noise; the medians.
    samples = {"with": [], "without": []}
    for _ in range(7):
        for variant in samples:
            out = subprocess.run(["node", "--no-experimental-fetch", os.path.join(bench, f"asyncify_cost_{variant}.js")],
                                 capture_output=True, text=True, check=True).stdout
            samples[variant].append(json.loads(out.strip().splitlines()[-1]))
    runs = {}
    for variant, results in samples.items():
        sizes = sum(os.path.getsize(os.path.join(bench, f"asyncify_cost_{variant}{ext}")) for ext in (".js", ".wasm"))
        runs[variant] = ({k: statistics.median(r[k] for r in results) for k in results[0]}, sizes)
    (with_times, with_size), (without_times, without_size) = runs["with"], runs["without"]
    print(f"Asyncify, the game's code alone: {with_size / 1024:.1f} KiB against {without_size / 1024:.1f} KiB "
          f"(x {with_size / without_size:.2f})")
    for name in with_times:
        print(f"Asyncify, {name}: {with_times[name]:.1f} us against {without_times[name]:.1f} us "
              f"(x {with_times[name] / without_times[name]:.2f})")


if __name__ == "__main__":
    main()
