# SPDX-License-Identifier: MIT
"""Screenshots of the web page for the documentation: a phone standing
(390 x 844) and lying (844 x 390), touched once so that the pad shows, and a
desktop window (1280 x 800), each a moment into a game at level 0.

Usage: web_screenshots.py WEB_SITE OUTPUT_FOLDER
  writes web-390x844.png, web-844x390.png and web-1280x800.png
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
import browser_test  # noqa: E402


def main():
    site, output = sys.argv[1:3]
    server = browser_test.Server(site)
    browser = browser_test.Browser(server.url, tempfile.mkdtemp(prefix="tumbrill-screenshots-"))
    try:
        for width, height, touch in ((390, 844, True), (844, 390, True), (1280, 800, False)):
            if touch:
                phone = browser_test.TouchScreen(browser, (width, height), scale=1)
            else:
                browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
                browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            browser.load()
            time.sleep(1.0)
            if touch:
                phone.tap_at(width / 2, 10)
            browser.press("Enter")  # a game at level 0
            time.sleep(2.5)
            browser.driver.save_screenshot(os.path.join(output, f"web-{width}x{height}.png"))
    finally:
        browser.quit()
        server.stop()


if __name__ == "__main__":
    main()
