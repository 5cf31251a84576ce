# SPDX-License-Identifier: MIT
"""The game in a real browser: headless Chromium, driven by Selenium with
real (trusted) key events, against the game's static files served from
127.0.0.1.

Each check starts from a fresh browser profile. The headless back end of
the desktop build gives the pictures and states to compare with: the title
screen pixel for pixel, the menu after real key presses, the state the
built-in demo ends with. A game is played with moves, a rotation, a soft
drop, a pause and the quit prompt; a name entered at game over is still in
the table after the page is loaded again; a damaged stored score file gives
the game's message and the choice of an empty table; a file that is not a
score file is refused when loaded. On an emulated phone a whole game is
played by touch alone, and another with a scripted gamepad; two tabs that
enter a name each keep both; the manifest is valid, the page loads and
plays offline and takes a new build; the console stays clean. Recorded
games are watched by a link and by a file chosen or dropped on the page,
with the replay's keys and, by touch, its buttons; the largest recordings
the page takes play, and a link that would expand past them is refused with
the page's memory bounded; with the storage full a name entered goes on to
the table, and the table can be downloaded.

Usage: browser_test.py WEB_FOLDER TUMBRILL [--quick] [--measure] [--only=WORDS]
  --quick    the title screen and the menu walk only
  --only     the checks whose names hold WORDS
  --measure  prints the seconds from page load to the whole title screen
Exit status 0: passed; 1: failed (also when the browser cannot start).
"""

import base64
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import Failure, check, read_indexed_png  # noqa: E402
import leaderboard_server  # noqa: E402
import recordings  # noqa: E402
import ways_of_running  # noqa: E402


# --- what the headless back end shows ----------------------------------------

def rgb_of_png(path):
    """The picture as 320 x 200 RGB triples, each index through the palette."""
    width, height, rows, palette = read_indexed_png(path)
    check((width, height) == (320, 200), f"{path} is not 320 x 200")
    return [tuple(palette[3 * i:3 * i + 3]) for row in rows for i in row]


def checksum(picture):
    """The page's checksum of a picture of RGB triples (window.tumbrill.pictures)."""
    sum = 0
    for r, g, b in picture:
        sum = (sum * 31 + (0xFF000000 | b << 16 | g << 8 | r)) & 0xFFFFFFFF
    return sum


class Headless:
    """Runs scripts on the desktop build's headless back end."""

    def __init__(self, binary, folder):
        self.binary, self.folder, self.runs = os.path.abspath(binary), folder, 0

    def run(self, lines):
        self.runs += 1
        work = os.path.join(self.folder, f"headless{self.runs}")
        os.makedirs(work)
        with open(os.path.join(work, "script.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        result = subprocess.run([self.binary, "--headless", "--script", "script.txt"], cwd=work,
                                capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, f"the headless run failed: {result.stderr}")
        return work

    def picture(self, actions, at):
        """The screen at `at` and at the moments of the next two clock
        steps: the selection bar of the menu pulses, and a browser shows
        only the pictures the game rests on."""
        times = [at + i * 0.0275 for i in range(5)]
        shots = [f"at {t:.4f} screenshot shot{i}.png" for i, t in enumerate(times)]
        work = self.run(actions + shots + [f"at {times[-1] + 0.5:.4f} close"])
        return [rgb_of_png(os.path.join(work, f"shot{i}.png")) for i in range(len(times))]

    def state(self, actions, at):
        work = self.run(actions + [f"at {at} state state.json", f"at {at + 0.5} close"])
        with open(os.path.join(work, "state.json")) as f:
            return json.load(f)


# --- the browser ------------------------------------------------------------

# Key name: KeyboardEvent.key, KeyboardEvent.code, Windows key code, text typed.
KEYS = {
    "Up": ("ArrowUp", "ArrowUp", 38, ""),
    "Down": ("ArrowDown", "ArrowDown", 40, ""),
    "Left": ("ArrowLeft", "ArrowLeft", 37, ""),
    "Right": ("ArrowRight", "ArrowRight", 39, ""),
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Escape": ("Escape", "Escape", 27, ""),
    "Space": (" ", "Space", 32, " "),
    "Backspace": ("Backspace", "Backspace", 8, ""),
    "PageDown": ("PageDown", "PageDown", 34, ""),
    "PageUp": ("PageUp", "PageUp", 33, ""),
    "Home": ("Home", "Home", 36, ""),
    "F1": ("F1", "F1", 112, ""),
    "Tab": ("Tab", "Tab", 9, ""),
}
for letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
    KEYS[letter] = (letter.lower(), "Key" + letter, ord(letter), letter.lower())
# The set-1 make codes the game reads on the port for the keys a check presses.
MAKE_CODES = {"Up": 72, "Down": 80, "Left": 75, "Right": 77, "Enter": 28, "Escape": 1, "Space": 57, "P": 25,
              "Q": 16, "Y": 21, "N": 49}


SERVE_SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "serve_site.py")


class Server:
    """The server of ./run --web (tools/serve_site.py) on a free port of 127.0.0.1."""

    def __init__(self, folder):
        self.process = subprocess.Popen([sys.executable, SERVE_SITE, folder],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        check(line.startswith("The game: http://127.0.0.1:"), f"the web server did not start: {line!r}")
        self.url = line.split(": ", 1)[1].strip()

    def stop(self):
        self.process.kill()
        self.process.wait()


class Keys:
    """Presses the game's keys through some device of the page: key, down
    or up, is the device's own."""

    # A press that the game sees, and short enough for the menu: the key
    # goes up as soon as the game has read it on the port, well before the
    # menu's wait after a move (0.1 s on a clock of 54.9 ms steps) ends and
    # the selection would move on. The game reads the port at once, as the
    # page wakes it at every key event.
    def press(self, name, after=0.25):
        make = MAKE_CODES[name]
        self.key(name, "keyDown")
        def seen():
            state = self.browser.state()
            # No state: the game has left, on this very key (Exit), and may
            # have done so before a look at the port could catch it.
            return state is None or state["lastScanCode"] == make
        try:
            self.browser.wait_for(seen, f"the game to see {name}", timeout=5, every=0.005)
        finally:
            self.key(name, "keyUp")
        time.sleep(after)

    # A held key, for as long as given.
    def hold(self, name, seconds, after=0.25):
        self.key(name, "keyDown")
        time.sleep(seconds)
        self.key(name, "keyUp")
        time.sleep(after)

    # Characters typed into the key buffer (name entry, prompts): each goes
    # down and up a moment later, capitals with Shift.
    def type(self, text):
        for c in text:
            name = {" ": "Space", "\r": "Enter"}.get(c, c.upper())
            self.key(name, "keyDown", shift=c.isupper())
            time.sleep(0.03)
            self.key(name, "keyUp", shift=c.isupper())
            time.sleep(0.1)


class Browser(Keys):
    def __init__(self, url, folder, languages=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.url, self.browser = url, self
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=folder)
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        arguments = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1024,768", f"--user-data-dir={self.profile}"]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        if languages:  # the browser's languages, as navigator.languages gives them
            arguments.append("--lang=" + languages.split(",")[0])
            options.add_experimental_option("prefs", {"intl.accept_languages": languages})
        for argument in arguments:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER, log_output=os.path.join(folder, "driver.log")),
                                       options=options)
        self.driver.set_script_timeout(30)

    def quit(self):
        self.driver.quit()

    def log(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    def load(self):
        self.driver.get(self.url)
        # Until the WebAssembly module is compiled, which on a busy machine
        # can come well after the page has loaded, the state cannot be read
        # yet and asking for it throws.
        self.wait_for(lambda: self.js("try { return !!window.tumbrill.state(); } catch (error) { return false; }"),
                      "the game to start")

    def memory(self):
        """The page's memory: the game's (its WebAssembly memory) and the
        most any page process of this browser has ever held (peak resident
        set), in MiB."""
        processes = {}  # pid: (parent, command line, peak in KiB)
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = f.read().replace(b"\0", b" ")
                with open(f"/proc/{pid}/status") as f:
                    status = dict(line.split(":", 1) for line in f if ":" in line)
            except OSError:
                continue  # gone meanwhile
            processes[pid] = (status["PPid"].strip(), command, int(status.get("VmHWM", "0 kB").split()[0]))
        ours = {pid for pid, (_, command, _) in processes.items() if f"--user-data-dir={self.profile}".encode() in command}
        while True:  # and their children, which hold the profile in no command line
            more = {pid for pid, (parent, _, _) in processes.items() if parent in ours} - ours
            if not more:
                break
            ours |= more
        peak = max((processes[pid][2] for pid in ours if b"--type=renderer" in processes[pid][1]), default=0)
        game = self.js("try { return HEAPU8.length; } catch (e) { return 0; }")
        return game / (1 << 20), peak / 1024

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js("return window.tumbrill.state()")

    def pixels(self):
        data = base64.b64decode(self.js("return window.tumbrill.pixels()"))
        return [tuple(data[i:i + 3]) for i in range(0, len(data), 4)]

    def wait_for(self, predicate, what, timeout=20, every=0.05):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(every)
        raise Failure(f"timed out waiting for {what}; the page said: {self.log()}")

    def wait_for_picture(self, candidates, what, timeout=20):
        """Waits until the page shows one of the pictures."""
        best = [None]

        def matches():
            got = self.pixels()
            best[0] = min(sum(a != b for a, b in zip(got, expected)) for expected in candidates)
            return best[0] == 0
        try:
            self.wait_for(matches, what, timeout, every=0.1)
        except Failure as failure:
            raise Failure(f"{failure}; {best[0]} pixels differ")

    def key(self, name, event, shift=False):
        key, code, vk, text = KEYS[name]
        if shift:
            key, text = key.upper(), text.upper()
        params = {"type": event, "key": key, "code": code, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
                  "modifiers": 8 if shift else 0}
        if event == "keyDown" and text:
            params["text"] = params["unmodifiedText"] = text
        elif event == "keyDown":
            params["type"] = "rawKeyDown"
        self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", params)

# The pad's buttons by the keys they press.
PAD = {"Left": "Left", "Right": "Right", "Up": "Rotate", "Down": "Drop", "P": "Pause", "Q": "Quit",
       "Enter": "Enter", "Y": "Yes", "N": "No"}
PHONE = (390, 844)


class TouchScreen(Keys):
    """A phone: the page at 390 x 844 CSS pixels on an emulated touch screen,
    whose fingers press the pad's buttons (Chromium's DevTools protocol)."""

    def __init__(self, browser, size=PHONE, scale=2):
        self.browser, self.fingers, self.next_id, self.held = browser, {}, 0, {}
        width, height = size
        browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def button(self, label):
        """The middle of the pad's button of that name, and its size, in CSS pixels."""
        box = self.browser.js("""
            const b = document.querySelector(`.pad button[aria-label="${arguments[0]}"]`);
            if (!b || b.offsetParent === null) return null;
            const r = b.getBoundingClientRect();
            return [r.x + r.width / 2, r.y + r.height / 2, r.width, r.height];""", label)
        check(box, f"no button {label!r} on the pad")
        return box

    def touch(self, kind, fingers):
        points = [{"x": x, "y": y, "id": i} for i, (x, y) in fingers.items()]
        self.browser.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    # touchStart names every finger down, touchEnd the fingers lifted.
    def finger_down(self, x, y):
        self.next_id += 1
        self.fingers[self.next_id] = (x, y)
        self.touch("touchStart", self.fingers)
        return self.next_id

    def finger_up(self, finger):
        self.touch("touchEnd", {finger: self.fingers.pop(finger)})

    def tap_at(self, x, y):
        self.finger_up(self.finger_down(x, y))

    def key(self, name, event, shift=False):
        if event == "keyDown":
            x, y, _, _ = self.button(PAD[name])
            self.held[name] = self.finger_down(x, y)
        else:
            self.finger_up(self.held.pop(name))


# The standard mapping's buttons for the keys they press (in a game and in
# the menu: the A button is Enter there), and the left stick's axes.
BUTTONS = {"Left": 14, "Right": 15, "Up": 12, "Down": 13, "P": 9, "Q": 8, "Y": 0, "N": 1, "Enter": 0}


class Gamepad(Keys):
    """A pad in the page's navigator.getGamepads(), scripted: the page
    looks at it as at a real one."""

    def __init__(self, browser):
        self.browser = browser

    def plug(self):
        self.browser.js("""
            const pad = {index: 0, id: 'scripted pad', connected: true, mapping: 'standard', timestamp: 0,
                         axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
            window.scriptedPads = [pad];
            navigator.getGamepads = () => window.scriptedPads.slice();
            const event = new Event('gamepadconnected');
            event.gamepad = pad;
            window.dispatchEvent(event);""")

    def unplug(self):
        self.browser.js("""
            const pad = window.scriptedPads.pop();
            pad.connected = false;
            const event = new Event('gamepaddisconnected');
            event.gamepad = pad;
            window.dispatchEvent(event);""")

    def button(self, number, down):
        self.browser.js("window.scriptedPads[0].buttons[arguments[0]].pressed = arguments[1]", number, down)

    def stick(self, x, y):
        self.browser.js("window.scriptedPads[0].axes[0] = arguments[0]; window.scriptedPads[0].axes[1] = arguments[1]",
                        x, y)

    def key(self, name, event, shift=False):
        self.button(BUTTONS[name], event == "keyDown")


# --- the checks -------------------------------------------------------------

def title_screen(browser, headless, measure):
    """The title screen shows what the headless back end shows, through the palette."""
    browser.load()
    expected = headless.picture([], 1.0)
    browser.wait_for_picture(expected, "the title screen")
    # The first picture that was the whole title screen, in milliseconds
    # since the navigation began: the page's checksums of the pictures it
    # showed (what the figures of the first title read) are the headless ones.
    sums = {checksum(picture) for picture in expected}
    shown = [p["at"] for p in browser.js("return window.tumbrill.pictures()") if p["sum"] in sums]
    check(shown, "no picture shown was the whole title screen by the page's checksums")
    if measure:
        print(f"load to the whole title screen: {shown[0] / 1000:.3f} s")
    # The page never asks any host but its own.
    hosts = browser.js("return performance.getEntriesByType('resource').map(e => new URL(e.name).host)")
    own = browser.url.split("/")[2]
    check(all(h == own for h in hosts), f"the page asked other hosts: {hosts}")


def page_words(browser):
    """The page's language, some of its words, and the shown buttons whose
    words do not fit them."""
    return browser.js("""
        const shown = Array.from(document.querySelectorAll('button, label.file')).filter(
            (b) => b.offsetParent !== null);
        return {lang: document.documentElement.lang,
                fullscreen: document.getElementById('fullscreen').firstChild.data,
                download: document.getElementById('download').textContent,
                settings: document.getElementById('settings').getAttribute('aria-label'),
                overflowing: shown.filter((b) => b.scrollWidth > b.clientWidth + 1).map((b) => b.textContent)};""")


def page_languages(browser, headless):
    """The page speaks the first of the browser's languages it has the words
    of (Chromium's --lang and its accepted languages), else English; the
    game's own picture is the same in every language, and no button's words
    overflow it. In each language the page also says in it what it puts
    together as it goes: the settings' messages with the command and its
    key, the live region's news of a game, the game's reason behind "Why?"
    for a changed recording, and the replay's bar."""
    browser.load()
    expected = headless.picture([], 1.0)
    browser.wait_for_picture(expected, "the title screen in English")
    english = page_words(browser)
    check(english["lang"] == "en" and english["fullscreen"] == "Fullscreen", f"the page in English: {english}")
    cases = [("de-DE,de", "de", "Vollbild", "Bestenliste sichern", "Einstellungen"),
             ("fr-FR,fr", "fr", "Plein écran", "Télécharger les scores", "Réglages"),
             ("es-ES,es", "es", "Pantalla completa", "Descargar puntuaciones", "Ajustes"),
             ("xx-YY,de", "de", "Vollbild", "Bestenliste sichern", "Einstellungen"),
             ("en-GB,de", "en", "Fullscreen", "Download scores", "Settings"),
             ("xx-YY", "en", "Fullscreen", "Download scores", "Settings")]
    told = set()
    for languages, lang, fullscreen, download, settings in cases:
        other = Browser(browser.url, os.path.dirname(browser.profile), languages)
        try:
            other.load()
            other.wait_for_picture(expected, f"the title screen under {languages}")
            words = page_words(other)
            wanted = {"lang": lang, "fullscreen": fullscreen, "download": download, "settings": settings,
                      "overflowing": []}
            check(words == wanted, f"the page under {languages}: {words}, not {wanted}")
            note = other.js("return tumbrillText('No score file is stored yet.')")
            check(lang != "de" or note == "Es ist noch keine Bestenliste gespeichert.",
                  f"a message the page writes later, under {languages}: {note}")
            if lang not in told:
                told.add(lang)
                page_says(other, headless, lang)
        except Failure as failure:
            raise Failure(f"under {languages}: {failure}")
        finally:
            other.quit()


# What the page puts together in each language: the settings' message while
# Left waits for its key (its own key named in the language) and once A is
# bound to it, then Space (named so on its button too), the live region as a game
# at level 0 starts, the reason behind "Why?" for a recording whose fifth
# tick has a scan code the keyboard never passes, and the replay bar's
# status (game, time, speed), playing and paused, and why a recording with
# a scan code no keyboard sends on its second line cannot be watched.
SAID = {
    "en": ("Press the key for Left (Escape: keep Left).", "Left is now A.", ("Left is now Space.", "Space"),
           "Game. Level 0. Lines 0. Score 0.",
           "Why?", "game 1, tick 5: the recording has scan code 250, which the keyboard port never passes to the "
           "game (216 to 255).", "game {1} of {2}, {3}, {4}", "game {1} of {2}, {3}, {4}, paused",
           "line 2: scan code 300 is not one of 0 to 255"),
    "de": ("Die Taste für Links drücken (Esc: Links behalten).", "Links liegt jetzt auf A.",
           ("Links liegt jetzt auf Leertaste.", "Leertaste"),
           "Spiel. Stufe 0. Reihen 0. Punkte 0.", "Warum?",
           "Spiel 1, Takt 5: die Aufnahme hat den Scancode 250, den der Tastaturanschluss nie an das Spiel "
           "weitergibt (216 bis 255).", "Spiel {1} von {2}, {3}, {4}", "Spiel {1} von {2}, {3}, {4}, angehalten",
           "Zeile 2: der Scancode 300 liegt nicht zwischen 0 und 255"),
    "fr": ("Appuyez sur la touche pour Gauche (Échap : garder Gauche).", "La touche de Gauche est maintenant A.",
           ("La touche de Gauche est maintenant Espace.", "Espace"),
           "Partie. Niveau 0. Lignes 0. Score 0.", "Pourquoi ?",
           "partie 1, tic 5 : l'enregistrement a le code de touche 250, que le port du clavier ne transmet jamais "
           "au jeu (216 à 255).", "partie {1} sur {2}, {3}, {4}", "partie {1} sur {2}, {3}, {4}, en pause",
           "ligne 2 : le code de touche 300 n'est pas entre 0 et 255"),
    "es": ("Pulse la tecla para Izquierda (Esc: conservar Izquierda).", "La tecla de Izquierda ahora es A.",
           ("La tecla de Izquierda ahora es Espacio.", "Espacio"),
           "Partida. Nivel 0. Líneas 0. Puntos 0.", "¿Por qué?",
           "partida 1, tic 5: la grabación tiene el código de tecla 250, que el puerto del teclado nunca pasa al "
           "juego (216 a 255).", "partida {1} de {2}, {3}, {4}", "partida {1} de {2}, {3}, {4}, en pausa",
           "línea 2: el código de tecla 300 no está entre 0 y 255"),
}
STATUS = re.compile(r"^game (\d+) of (\d+), ([^,]+), ([^,]+)(, paused)?$")


def page_says(browser, headless, lang):
    """The page's sentences with their parts put in, in `lang` (SAID)."""
    waiting, bound, (spaced, space), news, why, reason, playing, paused, damaged = SAID[lang]
    message = lambda: browser.js("return document.getElementById('settings-message').textContent")
    tap_key(browser, "F1")
    browser.wait_for(lambda: browser.js("return !document.getElementById('settings').hidden && "
                                        "document.activeElement.dataset.command === 'left'"), "the panel, at Left")
    tap_key(browser, "Enter")
    browser.wait_for(lambda: message() == waiting, f"the panel to wait for Left's key: {message()!r}")
    tap_key(browser, "A")
    browser.wait_for(lambda: message() == bound, f"Left bound to A: {message()!r}")
    overflowing = page_words(browser)["overflowing"]
    check(not overflowing, f"with the settings open, words overflow {overflowing}")
    left = lambda: browser.js("return document.querySelector('#settings-keys [data-command=left]').textContent")
    tap_key(browser, "Enter")
    browser.wait_for(lambda: message() not in ("", bound), f"the panel to wait for Left's key again: {message()!r}")
    tap_key(browser, "Space")
    browser.wait_for(lambda: message() == spaced and left() == space, f"Left bound to Space: {message()!r}, {left()!r}")
    kept = browser.js("return JSON.parse(localStorage.getItem('tumbrill-settings')).keys.left")
    check(kept == "Space", f"the storage keeps {kept!r} for Left, not the key's code")
    tap_key(browser, "Escape")
    browser.wait_for(lambda: browser.js("return document.getElementById('settings').hidden"), "Escape to close")
    announced = lambda: browser.js("return document.getElementById('announcer').textContent")
    choose_start_level(browser, headless, 0)
    browser.wait_for(lambda: announced() == news, f"the live region at the game's start: {announced()!r}")

    browser.driver.get("about:blank")
    browser.driver.get(link_of_recording(browser.url, recordings.forged(recordings.games()).encode()))
    said = verdict(browser, "inconsistent")
    summary = browser.js("return document.querySelector('#watch-verdict summary').textContent")
    check(summary == why and said.endswith(why + " " + reason), f"the verdict says {said!r}, not {why} {reason}")
    browser.driver.get("about:blank")
    browser.driver.get(link_of_recording(browser.url, b"tumbrill-recording 2 start-level 0 seed 1 drawn 0\n300 1 2\n"))
    said = verdict(browser, "unreadable")
    check(said.endswith(why + " " + damaged), f"the page says {said!r} of a damaged recording, not {damaged}")

    made = subprocess.run([headless.binary, "--share-link", GAMES, "--site", browser.url], capture_output=True,
                          text=True, timeout=30)
    check(made.returncode == 0, f"--share-link: {made.stderr}")
    browser.driver.get("about:blank")
    browser.driver.get(made.stdout.strip())
    verdict(browser, "consistent")

    def bar():
        got = browser.js("const r = window.tumbrill.replay(); return r && r.ticks >= 5 && "
                         "[r.status, document.getElementById('replay-status').textContent]")
        if not got:
            return None
        parts = STATUS.match(got[0])
        check(parts, f"the replay's status {got[0]!r}")
        pattern = paused if parts.group(5) else playing
        shown = re.sub(r"\{([1-4])\}", lambda n: parts.group(int(n.group(1))), pattern)
        return got if got[1] == shown else None
    standing, line = browser.wait_for(bar, "the replay's bar in the page's language", timeout=60)
    check(line.startswith(playing.split("{1}")[0] + "1") and not standing.endswith(", paused"),
          f"the bar while the first game plays: {line!r}")
    browser.key("Space", "keyDown")
    browser.key("Space", "keyUp")
    standing, line = browser.wait_for(lambda: (got := bar()) and got[0].endswith(", paused") and got,
                                      "the replay's bar once paused", timeout=10)
    check(line.endswith(paused.split("{4}")[1]) and "1x" in line, f"the bar of the paused replay: {line!r}")


def choose_start_level(browser, headless, level, keys=None):
    """Walks the menu by real keys to a start level, checked against the
    headless picture of the menu, and starts a game there. On a loaded
    machine a press may now and then be seen twice; the walk then simply
    starts again from the top."""
    # The top level by a held key, the others by single presses.
    if level == 9:
        walk = ["at 1.5 tap Down", "at 2.0 down Right", "at 4.5 up Right"]
    else:
        walk = ["at 1.5 tap Down"] + [f"at {2.0 + 0.5 * i} tap Right" for i in range(level)]
    expected = headless.picture(walk, 5.0 if level == 9 else 2.5 + 0.5 * level)
    keys = keys or browser
    for _ in range(4):
        keys.hold("Up", 0.5)    # to "Start Game", wherever the selection is
        keys.press("Down")
        keys.hold("Left", 2.4)  # to level 0, a step each 0.2 s
        if level == 9:
            keys.hold("Right", 2.5)
        for _ in range(level if level < 9 else 0):
            keys.press("Right")
        try:
            browser.wait_for_picture(expected, f"start level {level} chosen in the menu", timeout=3)
            break
        except Failure:
            continue
    else:
        raise Failure(f"the menu never showed start level {level}")
    keys.hold("Up", 0.5)
    keys.press("Enter")
    return browser.wait_for(lambda: (s := browser.state())["level"] == level and s, "a game to start")


def menu_walk(browser, headless):
    """Real key events walk the menu: the picture matches the headless one, and the game starts there."""
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    state = choose_start_level(browser, headless, 2)
    check(state["startLevel"] == 2 and state["dropDelay"] == 13, f"the game did not start at level 2: {state}")


def play_a_game(browser, keys=None):
    """Moves, rotation, soft drop, pause and the quit prompt by real keys,
    or by the keys' other device."""
    keys = keys or browser
    def piece():
        s = browser.state()
        return s["pieceX"], s["pieceY"], s["rotation"], s["currentPiece"]

    # A fresh piece, high in the well, with room on both sides.
    browser.wait_for(lambda: piece()[1] <= 1, "a piece at the top of the well", timeout=30)
    # A press is one move, or now and then two on a loaded machine.
    x, y, rotation, number = piece()
    keys.press("Left")
    left = piece()[0]
    check(x - 2 <= left < x, f"Left did not move the piece left: {x} -> {left}")
    keys.press("Right")
    check(left < piece()[0] <= left + 2, f"Right did not move the piece right: {left} -> {piece()[0]}")
    keys.press("Up")
    check(piece()[2] != rotation, f"Up did not rotate the piece: {rotation} -> {piece()[2]}")
    _, y, _, _ = piece()
    keys.hold("Down", 0.4, after=0.0)
    _, dropped, _, same = piece()
    check(same == number and dropped >= y + 3, f"Down did not drop the piece faster: row {y} -> {dropped}")

    keys.press("P")
    paused = browser.state()
    time.sleep(2.0)
    check(browser.state() == paused, "the game went on while paused")
    keys.type("p")
    browser.wait_for(lambda: browser.state() != paused, "the game to go on after the pause", timeout=5)

    keys.press("Q")
    asked = browser.state()
    time.sleep(1.5)
    check(browser.state() == asked, "the game went on while asking whether to quit")
    keys.type("n")
    browser.wait_for(lambda: browser.state() != asked, "the game to go on after N", timeout=5)
    keys.press("Q")
    keys.type("y")
    # Back at the menu, Enter starts a new game on an empty well.
    time.sleep(0.5)
    keys.press("Enter")
    browser.wait_for(lambda: browser.state()["score"] == 0 and browser.state()["pieceY"] <= 1,
                     "a new game from the menu after quitting")


def state_at_rest(browser, still, limit, what, every):
    """The state once it has held still for `still` seconds, within `limit`."""
    last, still_since = browser.state(), time.monotonic()
    deadline = time.monotonic() + limit
    while time.monotonic() - still_since < still:
        check(time.monotonic() < deadline, f"{what} did not end")
        time.sleep(every)
        now = browser.state()
        if now != last:
            last, still_since = now, time.monotonic()
    return last


def game_over(browser):
    """Waits until the game ends: the score stands and no piece falls any more."""
    return state_at_rest(browser, 3, 90, "the game", 0.3)


def touch_game(browser, headless):
    """A whole game on a phone by touch alone: the pad appears at the first
    touch, its buttons are a thumb wide and named for what they press, the
    page neither scrolls nor zooms; the menu, moves, rotation, drop, pause,
    the quit prompt, a control held while another is tapped, game over, a
    name typed through the phone's keyboard, play again and back to the menu."""
    phone = TouchScreen(browser)
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    phone.tap_at(195, 100)
    browser.wait_for(lambda: browser.js("return !document.getElementById('pad-move').hidden"), "the pad to appear")
    for label in PAD.values():
        _, _, width, height = phone.button(label)
        check(width >= 44 and height >= 44, f"the button {label!r} is {width} x {height} CSS pixels")
    page = browser.js("""
        const html = document.documentElement, style = getComputedStyle(html);
        const picture = document.getElementById('stage').getBoundingClientRect();
        const pad = document.getElementById('pad-move').getBoundingClientRect();
        return {fullscreen: document.getElementById('fullscreen').innerText, touchAction: style.touchAction,
                select: style.userSelect, scrolls: html.scrollHeight > innerHeight || html.scrollWidth > innerWidth,
                below: pad.top >= picture.bottom - 1};""")
    check(page == {"fullscreen": "Fullscreen", "touchAction": "none", "select": "none", "scrolls": False,
                   "below": True}, f"the page on a phone: {page}")

    choose_start_level(browser, headless, 2, phone)
    play_a_game(browser, phone)

    # Drop held, Rotate tapped: the piece turns in its fall, and Drop stands
    # on the port again (in the middle of the well; at a wall a held move
    # would leave the piece no room to turn).
    # On a loaded machine the piece may land before the tap is seen, and
    # the next one starts unturned: that try says nothing, and goes again.
    for _ in range(3):
        browser.wait_for(lambda: browser.state()["pieceY"] <= 1, "a piece at the top of the well", timeout=30)
        before = browser.state()
        phone.key("Down", "keyDown")
        try:
            # Rotate held until a tick has turned the piece (or the piece is
            # gone): a tap let go as soon as the port showed it may come up
            # before the tick that would have read it.
            phone.key("Up", "keyDown")
            try:
                browser.wait_for(lambda: browser.state()["rotation"] != before["rotation"]
                                 or browser.state()["score"] != before["score"], "Rotate to turn the piece",
                                 timeout=3, every=0.005)
            except Failure:
                pass
            finally:
                phone.key("Up", "keyUp")
            after = browser.state()
            browser.wait_for(lambda: browser.state()["lastScanCode"] == MAKE_CODES["Down"],
                             "Drop to stand on the port again after Rotate", timeout=5)
        finally:
            phone.key("Down", "keyUp")
        if after["pieceY"] >= before["pieceY"] and after["score"] == before["score"]:
            break  # the same piece, still falling
    check(after["rotation"] != before["rotation"], "Rotate did not turn the piece while Drop was held")

    # Drop held to the end of the game, and on: the new screen lets go of
    # it, the finger still down. The name through the phone's keyboard.
    browser.js("""
        window.padKeys = [];
        for (const type of ['keydown', 'keyup'])
          window.addEventListener(type, (event) => event.code === 'ArrowDown' && window.padKeys.push(type), true);""")
    phone.key("Down", "keyDown")
    try:
        over = game_over(browser)
        browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "name entry", "the name entry")
        time.sleep(0.3)
        check(browser.js("return window.padKeys.slice(-1)") == ["keyup"],
              f"Drop held across the end of the game is still down: {browser.js('return window.padKeys.slice(-3)')}")
    finally:
        phone.key("Down", "keyUp")
    check(over["score"] > 0, "the game scored nothing")
    browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "name entry", "the name entry")
    field = browser.wait_for(lambda: browser.js("""
        const f = document.getElementById('name-field');
        if (f.offsetParent === null) return null;
        const r = f.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];"""), "the name field")
    phone.tap_at(*field)
    browser.wait_for(lambda: browser.js("return document.activeElement.id") == "name-field", "the field's focus")
    browser.driver.execute_cdp_cmd("Input.insertText", {"text": "Zoë"})
    browser.driver.execute_cdp_cmd("Input.insertText", {"text": "X"})
    time.sleep(0.3)
    browser.key("Backspace", "keyDown")
    browser.key("Backspace", "keyUp")
    time.sleep(0.3)
    check(browser.js("return document.getElementById('name-field').value") == "", "the field kept the text")
    browser.key("Enter", "keyDown")
    browser.key("Enter", "keyUp")
    table = browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "any key" and
                             browser.state()["highScores"], "the score table")
    check(bytes(table[0]["name"]) == b"Zo\x89       " and table[0]["score"] == over["score"],
          f"the name typed is not in the table: {table[0]}")
    check(browser.js("return document.getElementById('name-entry').hidden"), "the name field stayed")

    phone.press("Down")  # any control leaves the score table
    browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "yes no", "Play Again? Y/N")
    time.sleep(0.6)
    phone.type("y")
    browser.wait_for(lambda: browser.state()["score"] == 0 and browser.js("return window.tumbrill.controls()") == "play",
                     "a new game after Yes")
    phone.press("Q")
    phone.type("y")
    browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "menu", "the menu after quitting")


# The phones the page is laid out for, standing; each is checked lying too.
PHONES = [(320, 568), (360, 800), (375, 812), (390, 844), (412, 915)]
CONTROLS = ".pad button, #bar button, #bar label.file"


def phone_layout(browser):
    """Where the picture and each control shown lie, in CSS pixels, and the
    controls whose words overflow them."""
    return browser.js("""
        const box = (e) => { const r = e.getBoundingClientRect();
                             return [r.left, r.top, r.right, r.bottom].map(Math.round); };
        const html = document.documentElement;
        const shown = [...document.querySelectorAll(arguments[0])]
          .filter((e) => e.offsetParent !== null && getComputedStyle(e).visibility !== 'hidden');
        const name = (e) => e.getAttribute('aria-label') || e.textContent.trim();
        const controls = shown.map((e) => [name(e), box(e), e.id]);
        const hiddenShown = shown.filter((e) => e.hidden).map((e) => e.id);
        const overflowing = shown.filter((e) => e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
          .map(name);
        return {view: [innerWidth, innerHeight], picture: box(document.getElementById('screen')), controls, hiddenShown,
                overflowing, scrolls: html.scrollHeight > innerHeight || html.scrollWidth > innerWidth};""", CONTROLS)


def every_phone(browser, headless):
    """On each phone, standing and lying, with the pad shown, in English and
    in the languages of the longest words (German, French): the picture and
    every control whole on the screen, no control over the picture or
    another control, no control's words overflowing it, every control 44
    CSS pixels or more each way, nothing to scroll, no control the page
    hides shown; and the picture keeps its size when "Copy link" and "Save
    recording" come at game over."""
    problems = phone_problems(browser, "en")
    for languages in ("de-DE,de", "fr-FR,fr"):
        other = Browser(browser.url, os.path.dirname(browser.profile), languages)
        try:
            problems += phone_problems(other, languages.split("-")[0])
        finally:
            other.quit()
    check(not problems, "on phones:\n    " + "\n    ".join(problems))


def phone_problems(browser, lang):
    """What goes wrong on the phones (see every_phone), with the browser in `lang`."""
    sizes = [size for w, h in PHONES for size in ((w, h), (h, w))]
    problems = []
    for width, height in sizes:
        phone = TouchScreen(browser, (width, height))
        browser.load()
        browser.wait_for(lambda: browser.js("return !document.getElementById('pad-move').hidden") or
                         phone.tap_at(width / 2, 5), "the pad to appear")
        time.sleep(0.3)
        layout = phone_layout(browser)
        check(browser.js("return document.documentElement.lang") == lang, f"the page is not in {lang}")
        where = f"{width} x {height} in {lang}"
        picture = layout["picture"]

        def inside(b):
            return b[0] >= 0 and b[1] >= 0 and b[2] <= width and b[3] <= height

        def meet(a, b):
            return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

        if not inside(picture) or picture[2] - picture[0] < 200:
            problems.append(f"{where}: the picture at {picture}")
        if layout["scrolls"]:
            problems.append(f"{where}: the page scrolls")
        if layout["hiddenShown"]:
            problems.append(f"{where}: hidden, yet shown: {layout['hiddenShown']}")
        if layout["overflowing"]:
            problems.append(f"{where}: words overflow {layout['overflowing']}")
        for i, (name, b, _) in enumerate(layout["controls"]):
            if not inside(b):
                problems.append(f"{where}: {name} at {b}, not whole on the screen")
            if b[2] - b[0] < 44 or b[3] - b[1] < 44:
                problems.append(f"{where}: {name} is {b[2] - b[0]} x {b[3] - b[1]}")
            if meet(b, picture):
                problems.append(f"{where}: {name} at {b} covers the picture at {picture}")
            for other, c, _ in layout["controls"][i + 1:]:
                if meet(b, c):
                    problems.append(f"{where}: {name} at {b} and {other} at {c} overlap")
        # Game over's buttons come: nothing moves.
        browser.js("for (const id of ['copy-link', 'save-recording']) document.getElementById(id).hidden = false;")
        time.sleep(0.3)
        after = phone_layout(browser)
        if after["picture"] != picture:
            problems.append(f"{where}: with Copy link and Save recording the picture moves from {picture} "
                            f"to {after['picture']}")
        if after["overflowing"]:
            problems.append(f"{where}: with Copy link and Save recording, words overflow {after['overflowing']}")
        for name, b, control in after["controls"]:
            if control in ("copy-link", "save-recording") and not inside(b):
                problems.append(f"{where}: {name} at {b}, not whole on the screen")
        print(f"  {where}: the picture {picture[2] - picture[0]} x {picture[3] - picture[1]}")
    return problems


def stored_settings(browser):
    return browser.js("return JSON.parse(localStorage.getItem('tumbrill-settings') || 'null')")


def tap_key(browser, name):
    browser.key(name, "keyDown")
    browser.key(name, "keyUp")


def settings_panel(browser, headless):
    """The page's settings by keyboard: F1 opens the panel with the focus
    on it; a key pressed for Left binds it, a key that is another command's
    is refused with both commands named; the volume steps by the arrows;
    Escape closes. The settings are in the page's storage after a reload,
    and in a game the bound key moves the piece as Left does (the game sees
    Left's code). "Default keys" gives every command its own key again."""
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    tap_key(browser, "F1")
    browser.wait_for(lambda: browser.js("return !document.getElementById('settings').hidden && "
                                        "document.activeElement.dataset.command === 'left'"), "the panel, at Left")
    message = lambda: browser.js("return document.getElementById('settings-message').textContent")
    tap_key(browser, "Enter")
    browser.wait_for(lambda: "Press the key for Left" in message(), "the panel to wait for Left's key")
    tap_key(browser, "A")
    browser.wait_for(lambda: message() == "Left is now A.", f"Left bound to A: {message()!r}")
    browser.js("document.querySelector('#settings-keys [data-command=drop]').click()")
    tap_key(browser, "P")
    browser.wait_for(lambda: "P is already Pause" in message() and "Drop keeps Down" in message(),
                     f"the conflict named: {message()!r}")
    browser.js("document.getElementById('volume').focus()")
    tap_key(browser, "Left")
    tap_key(browser, "Left")
    browser.wait_for(lambda: stored_settings(browser) == {"volume": 80, "keys": {"left": "KeyA"}},
                     f"the settings stored: {stored_settings(browser)}")
    check(browser.state()["lastScanCode"] != MAKE_CODES["P"], "a key pressed in the panel reached the game")
    tap_key(browser, "Escape")
    browser.wait_for(lambda: browser.js("return document.getElementById('settings').hidden"), "Escape to close")

    browser.load()
    check(stored_settings(browser) == {"volume": 80, "keys": {"left": "KeyA"}},
          f"after a reload the settings are {stored_settings(browser)}")
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    choose_start_level(browser, headless, 0)
    browser.wait_for(lambda: browser.state()["pieceY"] <= 1, "a piece at the top of the well", timeout=30)
    x = browser.state()["pieceX"]
    browser.key("A", "keyDown")
    try:
        browser.wait_for(lambda: browser.state()["lastScanCode"] == MAKE_CODES["Left"], "A to press Left",
                         timeout=5, every=0.005)
    finally:
        browser.key("A", "keyUp")
    browser.wait_for(lambda: browser.state()["pieceX"] < x, "the piece to move left by A", timeout=5)

    tap_key(browser, "F1")
    browser.wait_for(lambda: not browser.js("return document.getElementById('settings').hidden"), "the panel again")
    browser.driver.find_element("id", "settings-defaults").click()
    check(stored_settings(browser) == {"volume": 80, "keys": {}}, f"after Default keys: {stored_settings(browser)}")
    browser.driver.find_element("id", "settings-close").click()


def instant_tap(browser, code):
    """A key pressed and released in one turn of the page, before the game
    can look at the port between the two: only the responsive keys keep it."""
    browser.js("""for (const type of ['keydown', 'keyup'])
                    window.dispatchEvent(new KeyboardEvent(type, {key: arguments[0], code: arguments[0],
                                                                  bubbles: true, cancelable: true}));""", code)


def short_taps(browser, tap, count):
    """Taps (`tap` presses and releases a key by name) on a falling piece,
    each to the side that brings it back to where it started, a few clock
    steps apart (the game looks at the port once a step, 54.9 ms): how many
    of `count` moved the piece. A tap around which a new piece came says
    nothing and is tapped again."""
    moved = done = 0
    while done < count:
        browser.wait_for(lambda: browser.state()["pieceY"] <= 8, "a piece high in the well", timeout=30)
        before = browser.state()
        tap("Left" if before["pieceX"] >= 4 else "Right")
        time.sleep(0.3)
        after = browser.state()
        if after["pieceY"] < before["pieceY"] or after["currentPiece"] != before["currentPiece"]:
            continue
        moved += after["pieceX"] != before["pieceX"]
        done += 1
    return moved


def timed_tap(keys, held=0.03):
    """A tap of 30 ms by the keys' device."""
    def tap(name):
        keys.key(name, "keyDown")
        time.sleep(held)
        keys.key(name, "keyUp")
    return tap


def pad_tap(browser, pad):
    """A tap of a gamepad's button as short as the page can see one: let go
    as soon as the page has pressed its key, which it does at a display frame."""
    browser.js("""if (!window.padKeys) for (const type of ['keydown', 'keyup'])
                    window.addEventListener(type, (e) => { if (!e.isTrusted) window.padKeys.push(type); }, true);
                  window.padKeys = [];""")
    def tap(name):
        browser.js("window.padKeys = []")
        for event, sent in (("keyDown", "keydown"), ("keyUp", "keyup")):
            pad.key(name, event)
            browser.wait_for(lambda: sent in browser.js("return window.padKeys"), f"the pad's {sent}", timeout=5,
                             every=0.002)
    return tap


def tap_moves(browser, code):
    """Whether a tap in one turn of the page moved the piece."""
    browser.wait_for(lambda: browser.state()["pieceY"] <= 8, "a piece high in the well", timeout=30)
    before = browser.state()
    instant_tap(browser, code)
    time.sleep(0.4)
    after = browser.state()
    if after["pieceY"] < before["pieceY"] or after["currentPiece"] != before["currentPiece"]:
        return tap_moves(browser, code)  # a new piece came meanwhile: again
    return after["pieceX"] != before["pieceX"]


def responsive_keys(browser, headless):
    """The settings panel's "Responsive keys": off at first, nothing stored;
    switched on by the keyboard it is kept as "responsive": true and is
    still on after a reload; then every tap of 30 ms by DevTools key events
    moves the piece, and so does a tap pressed and let go in one turn of the
    page, which the game's own rule never sees, and every tap of a gamepad's
    button let go at the next display frame. On a phone every 30-ms tap
    of the touch pad moves it; switched off by a touch, the one-turn tap is
    lost again, as in the default page."""
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    choose_start_level(browser, headless, 0)
    check(not tap_moves(browser, "ArrowLeft"), "the default page kept a tap of one turn")
    check(stored_settings(browser) is None, f"the default page stored {stored_settings(browser)}")
    tap_key(browser, "F1")
    browser.wait_for(lambda: not browser.js("return document.getElementById('settings').hidden"), "the panel")
    check(not browser.js("return document.getElementById('responsive-keys').checked"), "responsive keys at first")
    browser.js("document.getElementById('responsive-keys').focus()")
    tap_key(browser, "Space")
    browser.wait_for(lambda: stored_settings(browser) == {"volume": 100, "keys": {}, "responsive": True},
                     f"the responsive keys stored: {stored_settings(browser)}")
    tap_key(browser, "Escape")
    browser.wait_for(lambda: browser.js("return document.getElementById('settings').hidden"), "Escape to close")
    check(tap_moves(browser, "ArrowRight"), "a tap of one turn did not move the piece once switched on")

    browser.load()
    check(browser.js("return document.getElementById('responsive-keys').checked"), "the switch after a reload")
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    choose_start_level(browser, headless, 0)
    check(tap_moves(browser, "ArrowLeft"), "a tap of one turn did not move the piece after a reload")
    taps = 12
    moved = short_taps(browser, timed_tap(browser), taps)
    check(moved == taps, f"{moved} of {taps} taps of 30 ms by key events moved the piece")
    pad = Gamepad(browser)
    pad.plug()
    moved = short_taps(browser, pad_tap(browser, pad), 6)
    check(moved == 6, f"{moved} of 6 taps of a gamepad's button moved the piece")
    pad.unplug()

    phone = TouchScreen(browser)
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    phone.tap_at(195, 100)
    browser.wait_for(lambda: browser.js("return !document.getElementById('pad-move').hidden"), "the pad to appear")
    choose_start_level(browser, headless, 0, phone)
    moved = short_taps(browser, timed_tap(phone), taps)
    check(moved == taps, f"{moved} of {taps} taps of 30 ms on the touch pad moved the piece")
    def middle(element):
        return browser.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                             return [r.x + r.width / 2, r.y + r.height / 2];""", element)
    phone.tap_at(*middle("settings-button"))
    browser.wait_for(lambda: not browser.js("return document.getElementById('settings').hidden"), "the panel")
    phone.tap_at(*middle("responsive-keys"))
    browser.wait_for(lambda: stored_settings(browser) == {"volume": 100, "keys": {}},
                     f"the responsive keys off: {stored_settings(browser)}")
    phone.tap_at(*middle("settings-close"))
    browser.wait_for(lambda: browser.js("return document.getElementById('settings').hidden"), "the panel closed")
    check(not tap_moves(browser, "ArrowLeft"), "a tap of one turn moved the piece once switched off")


def accessibility_tree(browser):
    """Chromium's accessibility tree of the page: its nodes that are not
    ignored, each as (role, name, description, live)."""
    nodes = browser.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    def value(node, key):
        return str(node.get(key, {}).get("value", ""))
    def live(node):
        return next((value(p, "value") for p in node.get("properties", []) if p["name"] == "live"), "")
    return [(value(n, "role"), value(n, "name"), value(n, "description"), live(n)) for n in nodes
            if not n.get("ignored")]


def screen_reader(browser, headless):
    """The page for a screen reader and a keyboard alone: in the
    accessibility tree the picture is an image with a name and a
    description, and a polite live region tells the screen, then in a game
    the level, the lines and the score as they change (not at each tick),
    the pause and the quit prompt; Tab reaches every button of the page
    with a ring round it, and Enter presses the button Tab reached without
    reaching the game."""
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    tree = accessibility_tree(browser)
    images = [n for n in tree if n[0] == "image" and n[1] == "Tumbrill, the game's picture"]
    check(images and "the well in the middle" in images[0][2], f"the picture in the tree: {images}")
    live = [n for n in tree if n[0] == "status" and n[3] == "polite"]
    check(any("Title screen" in n[1] or "Title screen" in browser.js(
        "return document.getElementById('announcer').textContent") for n in live),
          f"no polite live region tells the title screen: {live}")
    check(any(n[0] == "status" for n in tree), "no status region")

    # Tab walks every button of the bar, each with its focus ring.
    wanted = browser.js("return Array.from(document.querySelectorAll('#bar button, #bar input'))"
                        ".filter((e) => !e.closest('[hidden]') && !e.hidden).map((e) => e.id)")
    seen, rings = [], {}
    for _ in range(len(wanted) + 6):
        tap_key(browser, "Tab")
        focused = browser.js("const e = document.activeElement; const shown = e.matches('label.file input') ? "
                             "e.parentElement : e; return [e.id, getComputedStyle(shown).outlineStyle, "
                             "getComputedStyle(shown).outlineWidth]")
        seen.append(focused[0])
        rings[focused[0]] = focused[1:]
    missing = [name for name in wanted if name not in seen]
    check(not missing, f"Tab never reached {missing}; it went {seen}")
    unringed = [name for name in wanted if rings[name][0] == "none" or rings[name][1] == "0px"]
    check(not unringed, f"no focus ring shows on {unringed}: {rings}")
    # Enter on Mute, reached by Tab, presses Mute and leaves the game alone.
    for _ in range(len(wanted) + 6):
        if browser.js("return document.activeElement.id") == "mute":
            break
        tap_key(browser, "Tab")
    tap_key(browser, "Enter")
    browser.wait_for(lambda: browser.js("return document.getElementById('mute').getAttribute('aria-pressed')")
                     == "true", "Enter to press Mute")
    time.sleep(0.5)
    check(browser.js("return window.tumbrill.controls()") != "play", "Enter on the Mute button started a game")

    # A fresh page, far from the demo's start, and everything it says kept.
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    browser.js("window.said = []; new MutationObserver(() => window.said.push("
               "document.getElementById('announcer').textContent))"
               ".observe(document.getElementById('announcer'), {childList: true, characterData: true, subtree: true})")
    choose_start_level(browser, headless, 0)
    browser.wait_for(lambda: any("Game." in t and "Level 0." in t and "Score 0." in t for t in browser.js(
        "return window.said")), f"the game told: {browser.js('return window.said')}")
    # A piece falling for a second or two changes no number: nothing is said.
    browser.wait_for(lambda: browser.state()["pieceY"] <= 1, "a piece at the top of the well", timeout=30)
    count = len(browser.js("return window.said"))
    time.sleep(1.5)
    quiet = browser.js("return window.said")[count:]
    check(len(quiet) <= 1, f"said while only a piece fell: {quiet}")
    browser.press("P")
    browser.wait_for(lambda: "Paused; P goes on." in browser.js("return window.said"), "the pause told")
    browser.type("p")
    browser.wait_for(lambda: browser.js("return window.said").count("Game.") >= 1, "the game told again")
    browser.press("Q")
    browser.wait_for(lambda: "Quit? Y or N." in browser.js("return window.said"), "the quit prompt told")
    browser.type("n")
    said = browser.js("return window.said")
    check(all(a != b for a, b in zip(said, said[1:])), f"something was said twice in a row: {said}")
    # A landing pays points: the score is told.
    browser.hold("Down", 3.0)
    browser.wait_for(lambda: any(t.startswith("Score ") for t in browser.js("return window.said")),
                     f"the score told after a landing: {browser.js('return window.said')}")


def crt_look_in_the_page(browser, headless):
    """The page's CRT look: a checkbox of the settings panel, kept in the
    page's storage; a layer exactly over the canvas, whose picture stays
    the game's own pixel for pixel."""
    browser.load()
    expected = headless.picture([], 1.0)
    browser.wait_for_picture(expected, "the title screen")
    check(not browser.js("return document.documentElement.classList.contains('crt')"), "the look is on by default")
    tap_key(browser, "F1")
    browser.wait_for(lambda: not browser.js("return document.getElementById('settings').hidden"), "the panel")
    browser.driver.find_element("id", "crt-look").click()
    check(stored_settings(browser).get("look") == "crt", f"the look stored: {stored_settings(browser)}")
    tap_key(browser, "Escape")
    browser.load()
    check(browser.js("return document.documentElement.classList.contains('crt')"), "the look after a reload")
    browser.wait_for_picture(expected, "the title screen under the look, the canvas's own pixels")
    rects = browser.js("return ['screen', 'crt'].map((id) => { const r = document.getElementById(id)"
                       ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round); })")
    check(rects[0] == rects[1] and rects[0][2] > 0, f"the layer and the canvas: {rects}")
    check(browser.js("return getComputedStyle(document.getElementById('crt')).display") == "block", "no layer")
    check(browser.js("return document.querySelectorAll('canvas').length") == 1, "a second canvas")


def settings_panel_by_touch(browser, headless):
    """On the smallest phone, standing and lying, the panel opens by a tap
    on "Settings", and each of its controls is whole on the screen and 44
    CSS pixels or more each way; a tap on a command asks for its key."""
    for size in ((320, 568), (568, 320)):
        phone = TouchScreen(browser, size)
        browser.load()
        button = browser.js("""const r = document.getElementById('settings-button').getBoundingClientRect();
                               return [r.x + r.width / 2, r.y + r.height / 2];""")
        phone.tap_at(*button)
        browser.wait_for(lambda: not browser.js("return document.getElementById('settings').hidden"),
                         "the panel after a tap")
        controls = browser.js("""return [...document.querySelectorAll('#settings button, #settings input')].map((e) => {
            const r = e.getBoundingClientRect(); return [e.id || e.dataset.command, r.left, r.top, r.right, r.bottom]; })""")
        for name, left, top, right, bottom in controls:
            check(left >= 0 and top >= 0 and right <= size[0] and bottom <= size[1],
                  f"{size}: {name} at {(left, top, right, bottom)} is not whole on the screen")
            check(right - left >= 44 and bottom - top >= 44, f"{size}: {name} is {right - left} x {bottom - top}")
        left = browser.js("""const r = document.querySelector('#settings-keys [data-command=left]').getBoundingClientRect();
                             return [r.x + r.width / 2, r.y + r.height / 2];""")
        phone.tap_at(*left)
        browser.wait_for(lambda: "Press the key for Left" in browser.js(
            "return document.getElementById('settings-message').textContent"), f"{size}: a tap to ask for Left's key")


def installable(browser, headless):
    """The manifest is one the browser takes without a complaint, with the
    fields an installed app needs, and every icon it names loads at its size."""
    browser.load()
    got = browser.driver.execute_cdp_cmd("Page.getAppManifest", {})
    check(got.get("url", "").endswith("/manifest.webmanifest") and not got.get("errors"),
          f"the browser's word on the manifest: {got.get('url')} {got.get('errors')}")
    manifest = json.loads(got["data"])
    check(manifest["name"] == "Tumbrill" and manifest["display"] in ("fullscreen", "standalone")
          and "orientation" not in manifest and manifest["theme_color"] and manifest["start_url"],
          f"the manifest's fields: {manifest}")
    sizes = browser.driver.execute_async_script("""
        const [icons, done] = arguments;
        Promise.all(icons.map((icon) => new Promise((resolve) => {
          const image = new Image();
          image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
          image.onerror = () => resolve('no picture');
          image.src = icon.src;
        }))).then(done);""", manifest["icons"])
    check(sizes == [icon["sizes"] for icon in manifest["icons"]], f"the icons load as {sizes}: {manifest['icons']}")
    purposes = {(icon["sizes"], icon.get("purpose", "any")) for icon in manifest["icons"]}
    check({("512x512", "any"), ("512x512", "maskable")} <= purposes,
          f"an app store and a launcher that masks icons need 512 x 512, plain and maskable: {purposes}")
    favicon = browser.js("return document.querySelector('link[rel=icon]').href")
    check(favicon.endswith(".png"), f"the favicon: {favicon}")


def offline(browser, headless, web, folder):
    """Loaded once, the page loads again, shows the title screen and plays
    with no network: no server, and the browser told it is offline. The
    cache is named for the build; a new build served is taken at the next
    load, and its cache is then the only one."""
    site = os.path.join(folder, "offline-site")
    shutil.copytree(web, site)
    worker = os.path.join(site, "service_worker.js")

    def caches():
        return browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.ready.then(() => caches.keys()).then(done);""")
    server = Server(site)
    try:
        browser.url = server.url
        browser.load()
        with open(worker) as f:
            text = f.read()
        name = text.split("const CACHE = '")[1].split("'")[0]
        check(caches() == [name], f"the caches are {caches()}, not this build's {name}")
        browser.wait_for(lambda: browser.js("return !!navigator.serviceWorker.controller"), "the service worker")
        with open(worker, "w") as f:
            f.write(text.replace(name, name + "-next"))
        browser.load()
        browser.wait_for(lambda: caches() == [name + "-next"], "the new build's cache in place of the old")
    finally:
        server.stop()
    browser.driver.execute_cdp_cmd("Network.enable", {})
    browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen, offline")
    # Where the browser routes visits (Chromium), a visit races the network
    # against the worker, so that it never waits for the worker to start;
    # with no network the worker's cache answers, or the browser's own cache
    # as the network's answer.
    def routed(what):
        route = browser.js("""
            const [visit] = performance.getEntriesByType('navigation');
            return 'workerMatchedSourceType' in visit ? [visit.workerMatchedSourceType, visit.workerFinalSourceType]
                                                      : null;""")
        check(route is None or (route[0] == "race-network-and-fetch-handler" and route[1] in ("fetch-event", "network")),
              f"{what} was routed by {route}, not a race of the network and the worker's cache")
    routed("the offline visit")
    choose_start_level(browser, headless, 1)
    # An address with a query string (a link tagged by the site that carried
    # it) is the same page, offline too.
    browser.url = server.url + "?from=a-link"
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen of an address with a query string, offline")
    routed("the offline visit with a query string")


def gamepad_game(browser, headless):
    """A game with a pad: the menu by the D-pad and A, moves by the D-pad and
    the stick, A rotates, B drops, Start pauses, Back asks to quit, B and A
    answer; a pad unplugged lets go of what it held, and one plugged in again works."""
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen")
    pad = Gamepad(browser)
    pad.plug()
    choose_start_level(browser, headless, 2, pad)

    def piece():
        s = browser.state()
        return s["pieceX"], s["pieceY"], s["rotation"]
    browser.wait_for(lambda: piece()[1] <= 1, "a piece at the top of the well", timeout=30)
    x, _, rotation = piece()
    pad.press("Left")
    check(piece()[0] < x, f"the D-pad did not move the piece left: {x} -> {piece()[0]}")
    # A: rotate (and Y for the quit prompt). Next to the wall the piece may
    # have no room to turn: then a fresh piece in the middle tries again.
    for _ in range(3):
        # Held until a tick has turned the piece: a press let go as soon as
        # the port showed it may come up before the tick that reads it.
        pad.key("Up", "keyDown")
        try:
            browser.wait_for(lambda: piece()[2] != rotation, "A to rotate the piece", timeout=3, every=0.005)
        except Failure:
            pass
        finally:
            pad.key("Up", "keyUp")
        time.sleep(0.25)
        if piece()[2] != rotation:
            break
        browser.wait_for(lambda: piece()[1] > 3, "the piece to fall", timeout=30)
        browser.wait_for(lambda: piece()[1] <= 1, "a fresh piece at the top of the well", timeout=30)
        rotation = piece()[2]
    check(piece()[2] != rotation, "A did not rotate the piece")
    x = piece()[0]
    pad.stick(0.9, 0.2)
    browser.wait_for(lambda: browser.state()["lastScanCode"] == MAKE_CODES["Right"], "the stick to lean right")
    pad.stick(0.2, 0.1)  # inside the dead zone
    time.sleep(0.3)
    check(piece()[0] > x and browser.state()["lastScanCode"] == MAKE_CODES["Right"] + 128,
          f"the stick did not move the piece right and let go: {x} -> {piece()[0]}")

    pad.press("P")  # Start
    paused = browser.state()
    time.sleep(1.5)
    check(browser.state() == paused, "the game went on while paused")
    pad.type("p")
    browser.wait_for(lambda: browser.state() != paused, "the game to go on after Start", timeout=5)
    pad.press("Q")  # Back
    asked = browser.state()
    time.sleep(1.0)
    check(browser.state() == asked, "the game went on while asking whether to quit")
    pad.type("n")  # B
    browser.wait_for(lambda: browser.state() != asked, "the game to go on after B", timeout=5)

    # Unplugged with the D-pad held: the key goes up.
    pad.key("Left", "keyDown")
    browser.wait_for(lambda: browser.state()["lastScanCode"] == MAKE_CODES["Left"], "Left held on the pad")
    pad.unplug()
    browser.wait_for(lambda: browser.state()["lastScanCode"] == MAKE_CODES["Left"] + 128,
                     "Left to go up when the pad is unplugged")
    pad.plug()
    pad.press("Q")
    pad.type("y")  # A
    browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "menu", "the menu after quitting")


def console_clean(browser, headless):
    """The console stays clean (no error, no warning) on load, in a game,
    with the sound started by the first key, and on a phone by touch; the
    sound's worklet takes the voice's samples."""
    def clean(where):
        said = [e for e in browser.driver.get_log("browser") if e["level"] in ("WARNING", "SEVERE")]
        check(not said, f"the console {where}: {said}")
    menu_walk(browser, headless)
    browser.wait_for(lambda: browser.js("return window.tumbrill.samplesSent()") > 48000,
                     "the sound to take a second of the voice")
    browser.press("Left")
    browser.press("Up")
    clean("in a game")
    phone = TouchScreen(browser)
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen on a phone")
    phone.tap_at(195, 100)
    phone.press("Down")
    browser.wait_for(lambda: browser.js("return window.tumbrill.samplesSent()") > 0, "the sound to start by touch")
    clean("on a phone")


def sound_rests(browser, headless):
    """In silence the page's sound rests: a second after the last note it asks
    for none of the voice's samples; the next note wakes it and is heard."""
    menu_walk(browser, headless)
    browser.press("P")
    browser.wait_for(lambda: browser.js("return window.tumbrill.soundResting()"), "the sound to rest in a paused game",
                     timeout=10, every=0.2)
    sent = browser.js("return window.tumbrill.samplesSent()")
    time.sleep(1.5)
    asked = browser.js("return window.tumbrill.samplesSent()") - sent
    check(asked == 0, f"the resting sound asked for {asked} samples in 1.5 s of a paused game")
    heard = browser.js("return window.tumbrill.samplesHeard()")
    browser.press("P")
    browser.hold("Down", 2.5)  # the piece dropped: it lands, with its sound
    browser.wait_for(lambda: browser.js("return window.tumbrill.samplesHeard()") > heard,
                     "the sound of the piece landing after the rest", timeout=5)
    check(not browser.js("return window.tumbrill.soundResting()"), "the sound rests while a note plays")


def demo_left_alone(browser, headless):
    """The built-in demo, left alone, ends with the state the headless demo ends with."""
    browser.load()
    started = browser.wait_for(lambda: any(c != 176 for row in browser.state()["board"] for c in row),
                               "the demo to start", timeout=40, every=0.5)
    check(started, "no demo")
    # The demo is over once the state holds still for a while.
    last = state_at_rest(browser, 4, 150, "the demo", 0.5)
    expected = headless.state([], 97.0)
    # The demo's game screen draws its first piece at random, from a
    # generator seeded by the time of day.
    differ = {k: (last[k], expected[k]) for k in expected if last.get(k) != expected[k] and k != "previousDraw"}
    check(not differ, f"the demo ended differently from the headless one: {differ}")


def play_to_name_entry(browser, headless):
    """A game from the menu to the name entry of its game over; its score.
    Start level 9 and pieces dropped straight down fill the well quickly."""
    choose_start_level(browser, headless, 9)
    browser.key("Down", "keyDown")
    try:
        score = game_over(browser)["score"]
    finally:
        browser.key("Down", "keyUp")
    check(score > 0, "the game scored nothing")
    browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "name entry", "the name entry")
    return score


def two_tabs(browser, headless):
    """Two tabs end a game each and enter their names; the second saves
    while the first still holds its save (its writes to the storage made to
    take 3 s each): both names are in the table of a tab opened afterwards."""
    tabs = {}
    for name in ["ADA", "BOB"]:
        if tabs:
            browser.driver.switch_to.new_window("window")
        browser.load()
        tabs[name] = (browser.driver.current_window_handle, play_to_name_entry(browser, headless))
    kept = {}
    for name, (tab, _) in tabs.items():
        browser.driver.switch_to.window(tab)
        kept[name] = browser.js("return window.tumbrill.scoresKept()")
    browser.driver.switch_to.window(tabs["ADA"][0])
    browser.js("""
        const write = IDBFS.syncfs;
        window.writing = 0;
        IDBFS.syncfs = (mount, populate, done) => {
          if (populate) return write(mount, populate, done);
          ++window.writing;
          setTimeout(() => write(mount, populate, (error) => {
            --window.writing;
            done(error);
          }), 3000);
        };""")
    browser.type("ADA\r")
    browser.wait_for(lambda: browser.js("return window.writing") > 0, "ADA's save to write", timeout=10)
    browser.driver.switch_to.window(tabs["BOB"][0])
    browser.type("BOB\r")
    browser.driver.switch_to.window(tabs["ADA"][0])
    check(browser.js("return window.writing") > 0 and browser.js("return window.tumbrill.scoresKept()") == kept["ADA"],
          "ADA's save was over before BOB saved: the saves did not overlap")
    for name, (tab, _) in tabs.items():
        browser.driver.switch_to.window(tab)
        browser.wait_for(lambda: browser.js("return window.tumbrill.scoresKept()") > kept[name],
                         f"{name}'s score to reach the browser's storage", timeout=30)
    browser.driver.switch_to.new_window("window")
    browser.load()
    table = {bytes(e["name"]).decode("cp437").strip(): e["score"] for e in browser.state()["highScores"]}
    for name, (_, score) in tabs.items():
        check(table.get(name) == score, f"{name}'s score of {score} is not in the table: {table}")


def name_kept_after_reload(browser, headless):
    """A name entered at game over is in the table after the page is loaded again."""
    browser.load()
    score = play_to_name_entry(browser, headless)
    browser.type("ANNA\r")
    time.sleep(1.0)
    browser.type(" ")  # the high-score screen
    time.sleep(1.0)
    browser.type("n")  # no second game
    # The score is saved right after the name is entered.
    browser.wait_for(lambda: browser.js("return window.tumbrill.scoresKept()") > 0,
                     "the score file to reach the browser's storage", timeout=10)
    browser.load()
    table = browser.state()["highScores"]
    check(bytes(table[0]["name"]) == b"ANNA      " and table[0]["score"] == score,
          f"the name is not in the table after a reload: {table[0]}")
    check(browser.js("return Array.from(FS.readFile('/scores/hiscore.hi')).length") == 147,
          "the stored file is not 147 bytes")

    # Exit: the text mode of the shutdown, then the plain page, which starts
    # the game again with the table.
    time.sleep(1.0)
    for _ in range(3):
        browser.press("Down")
    browser.press("Enter")
    browser.wait_for(lambda: browser.js("return !document.getElementById('ended').hidden"), "the page after Exit")
    browser.driver.find_element("id", "again").click()
    state = browser.wait_for(lambda: browser.state(), "the game to start again")
    check(state["highScores"][0] == table[0], "the table is not the same after Exit and a new start")


def storage_full(browser, headless, folder):
    """With the browser's storage full (the page's quota cut to one byte
    after it has loaded), a name entered at game over goes on to the table
    at once; the page says that the scores could not be kept, "Download
    scores" saves the table with the name, and the game goes on."""
    browser.load()
    browser.driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                                   {"origin": browser.url.rstrip("/"), "quotaSize": 1})
    score = play_to_name_entry(browser, headless)
    browser.type("FULL\r")
    table = browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "any key" and
                             browser.state()["highScores"], "the score table with the storage full", timeout=10)
    check(bytes(table[0]["name"]) == b"FULL      " and table[0]["score"] == score, f"the table: {table[0]}")
    said = browser.wait_for(lambda: "could not be kept" in (t := browser.js(
        "return document.getElementById('note').textContent")) and t, "the page to say the score was not kept")
    check('"Download scores"' in said, f"the page does not offer the download: {said!r}")
    check(b"FULL      " in downloaded(browser, folder, "download", "hiscore.hi"), "the download lacks the name")
    browser.type(" ")
    browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "yes no", "Play Again? Y/N")


def damaged_store(browser, folder):
    """A damaged stored score file: the game's message, an empty table at the player's word."""
    browser.load()
    browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        FS.writeFile('/scores/hiscore.hi', new Uint8Array([253, 0, 0, 0, 0, 140]));
        FS.syncfs(false, (error) => done(String(error)));""")
    browser.driver.get(browser.url)
    message = browser.wait_for(lambda: browser.js(
        "const p = document.getElementById('panel'); return !p.hidden && document.getElementById('panel-message').textContent"),
        "the message about the damaged file")
    check("Bad file mode" in message, f"the page does not say what is wrong: {message!r}")
    check(browser.js("return window.tumbrill.state()") is None, "the game started over a damaged file")
    check(browser.js("return Array.from(FS.readFile('/scores/hiscore.hi'))") == [253, 0, 0, 0, 0, 140],
          "the damaged file was changed before the player agreed")
    browser.driver.find_element("id", "empty-table").click()
    state = browser.wait_for(lambda: browser.state(), "the game after choosing an empty table")
    check(all(e["score"] == 0 and set(e["name"]) == {0} for e in state["highScores"]), "the table is not empty")
    check(browser.js("return Array.from(FS.readFile('/scores/hiscore.hi.damaged'))") == [253, 0, 0, 0, 0, 140],
          "the damaged file was not kept aside")

    # A file the player loads that is not a score file is refused with the same message.
    bad = os.path.join(folder, "notes.hi")
    with open(bad, "wb") as f:
        f.write(b"hello")
    browser.driver.find_element("id", "load").send_keys(bad)
    refused = browser.wait_for(lambda: browser.js("return document.getElementById('load-message').textContent"),
                               "the refusal of a file that is not a score file")
    check("notes.hi" in refused and "Bad file mode" in refused, f"the refusal is not clear: {refused!r}")


def first_visit_store(browser, headless):
    """On a first visit the page opens the score table's database before the
    game's code has loaded, and makes it as the game's storage does: the
    game opens it unchanged, at the same version, and keeps a score in it."""
    version = re.search(r"indexedDB\.open\('/scores', (\d+)\)", urllib.request.urlopen(browser.url).read().decode())
    check(version, "index.html does not open the score database early")
    browser.load()
    browser.wait_for_picture(headless.picture([], 1.0), "the title screen on a first visit")
    made = browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const db = IDBFS.dbs['/scores'];
        const files = db.transaction(IDBFS.DB_STORE_NAME).objectStore(IDBFS.DB_STORE_NAME);
        done({ version: db.version, game: IDBFS.DB_VERSION, stores: Array.from(db.objectStoreNames),
               indexes: Array.from(files.indexNames), store: IDBFS.DB_STORE_NAME });""")
    check(int(version.group(1)) == made["game"], f"the page opens version {version.group(1)}, the game {made['game']}")
    check(made["version"] == made["game"] and made["stores"] == [made["store"]] and made["indexes"] == ["timestamp"],
          f"the score database is not the game's: {made}")
    kept = browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        FS.writeFile('/scores/first-visit', new Uint8Array([1, 2, 3]));
        FS.syncfs(false, (error) => done(String(error)));""")
    check(kept == "null", f"the score database takes no file: {kept}")
    browser.load()
    check(browser.js("return Array.from(FS.readFile('/scores/first-visit'))") == [1, 2, 3],
          "the file written on the first visit is not there on the next")
    quiet_console(browser, "on a first visit")


# --- watching recorded games ---------------------------------------------------

GAMES = recordings.GAMES_FILE


def recording_of_link(link):
    """The recording in a link's #watch= part, as the page decodes it."""
    code = link.split("#watch=", 1)[1]
    return zlib.decompress(base64.urlsafe_b64decode(code + "=" * (-len(code) % 4)), -15)


def link_of_recording(site, data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return site + "#watch=" + base64.urlsafe_b64encode(packer.compress(data) + packer.flush()).decode().rstrip("=")


def verified_end(headless, path):
    """What --verify says of the recording's last game."""
    result = subprocess.run([headless.binary, "--verify", path], capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, f"--verify {path}: {result.stderr}")
    return json.loads(result.stdout.splitlines()[-1])


VERDICT_MARKS = {"consistent": "\u2714", "inconsistent": "\u2716", "unreadable": "\u26A0"}


def verdict(browser, wanted):
    """The page's verdict on the watched recording, once it has one: a mark
    of its own, a colour of its own, a plain sentence at a glance and the
    game's reason (where there is one) behind "Why?", closed. Gives back the
    whole text, reason included."""
    said = browser.wait_for(lambda: browser.js("""
        const v = document.getElementById('watch-verdict');
        if (!v.dataset.verdict) return null;
        const details = v.querySelector('details');
        return [v.dataset.verdict, v.textContent, v.querySelector('.mark') && v.querySelector('.mark').textContent,
                getComputedStyle(v).color, details ? details.open : null,
                v.innerText.replace(details ? details.innerText : '', '')];"""),
        "the verdict on the watched game", timeout=60)
    kind, text, mark, colour, opened, glance = said
    check(kind == wanted, f"the page's verdict is {said}, not {wanted}")
    check(mark and mark.strip() == VERDICT_MARKS[kind], f"the {kind} verdict's mark is {mark!r}")
    others = {c for k, c in VERDICT_COLOURS.items() if k != kind}
    check(colour not in others and VERDICT_COLOURS.setdefault(kind, colour) == colour,
          f"the {kind} verdict is {colour}; the verdicts seen: {VERDICT_COLOURS}")
    check(len(glance) < 120 and "/watched" not in glance and "bits" not in glance,
          f"the {kind} verdict at a glance: {glance!r}")
    if kind != "consistent":
        check(opened is False, f"the reason of the {kind} verdict is not one click away: {said}")
    return text


# The colour each verdict was seen in, so that no two share one.
VERDICT_COLOURS = {}


def watched_to_the_end(browser, headless, path, least=10):
    """The replay runs at once and ends as --verify ends the recording's
    last game, no sooner than `least` seconds; the console stays clean."""
    expected = verified_end(headless, path)
    started = time.monotonic()
    browser.wait_for(lambda: browser.js("return !document.getElementById('ended').hidden"),
                     "the replay to end", timeout=150, every=0.5)
    took = time.monotonic() - started
    check(took > least, f"the replay ended after {took:.1f} s, too soon to have been played")
    end = browser.state()
    got = {"score": end["score"], "lines": end["totalLines"], "board": end["board"]}
    want = {k: expected[k] for k in got}
    check(got == want, f"the replay ended with {got}, --verify says {want}")
    quiet_console(browser, "while watching")


def ended_choices(browser):
    """The buttons the page offers once the game has ended."""
    return browser.js("""return [...document.querySelectorAll('#ended button')].filter((b) => !b.hidden)
                         .map((b) => b.textContent)""")


def quiet_console(browser, where):
    said = [e for e in browser.driver.get_log("browser") if e["level"] in ("WARNING", "SEVERE")]
    check(not said, f"the console {where}: {said}")


def watch_link(browser, headless):
    """A link of --share-link plays its recording to the end --verify gives,
    and the page says it is consistent; "Copy link" copies it."""
    made = subprocess.run([headless.binary, "--share-link", GAMES, "--site", browser.url], capture_output=True,
                          text=True, timeout=30)
    check(made.returncode == 0, f"--share-link: {made.stderr}")
    link = made.stdout.strip()
    browser.driver.get(link)
    verdict(browser, "consistent")
    watched_to_the_end(browser, headless, GAMES)
    browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"], "origin": browser.url.rstrip("/")})
    browser.driver.find_element("id", "copy-link").click()
    copied = browser.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done(String(e)))")
    check(copied == link, f"Copy link copied {copied[:80]!r}, not the link")
    # "Play" after the watched game: the title, and an address and a verdict
    # that no longer name the recording.
    check(ended_choices(browser) == ["Watch again", "Play"], f"after a watched game: {ended_choices(browser)}")
    browser.driver.find_element("id", "again").click()
    browser.wait_for(lambda: browser.js(
        "try { return !!window.tumbrill.state() && window.tumbrill.controls() === 'menu'; } catch (e) { return false; }"),
        "the title menu after Play")
    left = browser.js("return document.getElementById('watch-verdict').textContent")
    check(browser.driver.current_url == browser.url and left == "",
          f"after Play the address is {browser.driver.current_url[:80]}, the verdict {left!r}")


def tampered_links(browser, headless):
    """A link whose recording was changed says inconsistent, with the game's
    reason; a link that is not one says it cannot be watched."""
    lines = recordings.games().split("\n")
    piece = list(lines)
    fields = piece[5].split(" ")
    piece[5] = " ".join([fields[0], str(fields[1] == "1" and 2 or 1), fields[2]])
    for changed, reason in [(recordings.forged(recordings.games()), "scan code 250"),
                            ("\n".join(piece), "the recording has piece")]:
        browser.driver.get("about:blank")  # a page of its own, not the last one's verdict
        browser.driver.get(link_of_recording(browser.url, changed.encode()))
        said = verdict(browser, "inconsistent")
        check(reason in said and "game 1, tick 5" in said, f"the page does not say what is wrong: {said!r}")
    # 1.4 million characters of a link that would expand to 16 times the
    # largest recording: the page stops decompressing at the limit.
    zeros = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = b"".join(zeros.compress(bytes(1 << 20)) for _ in range(16 * LIMIT >> 20)) + zeros.flush()
    bomb = browser.url + "#watch=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")
    for link, reason in [(browser.url + "#watch=AAAA", "the link is damaged"),
                         (link_of_recording(browser.url, b"a shopping list\n"), "line 1: "),
                         (bomb, f"too large (more than {LIMIT} bytes")]:
        browser.driver.get("about:blank")
        browser.driver.get(link)
        said = verdict(browser, "unreadable")
        check(reason in said and "/watched" not in said, f"a link that is not one: {said!r}")
        browser.wait_for(lambda: browser.js(
            "try { return !!window.tumbrill.state() && window.tumbrill.controls() === 'menu'; } catch (e) { return false; }"),
            "the title menu instead of a replay", timeout=60)  # after the bomb's 64 MiB, on a loaded machine
        check("#watch=" not in browser.driver.current_url,
              f"the address names what does not play: {browser.driver.current_url[:80]}")
    _, peak = browser.memory()
    print(f"  a link of {len(bomb)} characters, {16 * LIMIT >> 20} MiB of zeros: the page's peak {peak:.0f} MiB")
    check(peak < 8 * LIMIT >> 20, f"the page held {peak:.0f} MiB for a link of zeros")
    quiet_console(browser, "with tampered links")


# The largest recording the page takes (watch.js), and the two shapes of
# recording that cost the game the most memory for their size: one game of
# the shortest tick lines, and games of nothing but headers.
LIMIT = 64 << 20


def largest_recordings():
    header = b"tumbrill-recording 1 start-level 0\n"
    ticks, longer = divmod(LIMIT - len(header), 6)
    one_game = header + b"00 1 2\n" * longer + b"0 1 2\n" * (ticks - longer)
    games, longer = divmod(LIMIT, len(header))
    empty_games = header * (games - longer) + header.replace(b"\n", b" \n") * longer
    return [("one game of 11 million ticks", one_game), ("1.9 million games without a tick", empty_games)]


def watch_largest(browser, headless):
    """A link of the largest recording the page says it takes plays (or is
    refused with the reason, and the menu starts): the recordings that cost
    the most memory for their size, and the page's memory measured at them."""
    for name, data in largest_recordings():
        check(len(data) == LIMIT, f"{name}: {len(data)} bytes")
        browser.driver.get("about:blank")
        browser.driver.get(link_of_recording(browser.url, data))
        said = browser.wait_for(lambda: browser.js(
            "const v = document.getElementById('watch-verdict'); return v.dataset.verdict && [v.dataset.verdict, v.textContent]"),
            f"the verdict on {name}", timeout=120, every=0.5)
        if said[0] == "unreadable":
            check("too large for the memory" in said[1], f"{name} is refused: {said[1]!r}")
            browser.wait_for(lambda: browser.js("return window.tumbrill.controls()") == "menu",
                             f"the menu after {name} was refused")
        else:
            browser.wait_for(lambda: browser.js("return window.tumbrill.replay()"), f"{name} to play", timeout=60)
        game, page = browser.memory()
        print(f"  {name} ({LIMIT} bytes): {said[0]}; the game's memory {game:.0f} MiB, the page's peak {page:.0f} MiB")
    quiet_console(browser, "with the largest recordings")


def watch_file(browser, headless):
    """"Watch a game" plays a recording file as its link does."""
    browser.load()
    browser.driver.find_element("id", "watch-file").send_keys(os.path.abspath(GAMES))
    verdict(browser, "consistent")
    with open(GAMES, "rb") as f:
        check(recording_of_link(browser.driver.current_url) == f.read(), "the page's link is not of the file")
    watched_to_the_end(browser, headless, GAMES)


# --- the controls of a replay --------------------------------------------------

MICROS_PER_DAY = 86400 * 1000000


def replay(browser):
    """How the replay stands (window.tumbrill.replay()), with the page's status line."""
    got = browser.js("const r = window.tumbrill.replay(); return r && [r, document.getElementById('replay-status').textContent,"
                     " !document.getElementById('replay').hidden]")
    check(got, "no replay plays")
    standing, line, shown = got
    check(shown and line == standing["status"], f"the status line says {line!r} (shown: {shown}), the replay {standing}")
    return standing


def watch_games(browser, headless):
    """Opens the link of the recording of two games and waits until its first game plays."""
    made = subprocess.run([headless.binary, "--share-link", GAMES, "--site", browser.url], capture_output=True,
                          text=True, timeout=30)
    check(made.returncode == 0, f"--share-link: {made.stderr}")
    browser.driver.get(made.stdout.strip())
    verdict(browser, "consistent")
    browser.wait_for(lambda: browser.js("const r = window.tumbrill.replay(); return r && r.ticks >= 5"),
                     "the first recorded game to play", timeout=60)
    standing = replay(browser)
    check(standing["status"].startswith("game 1 of 2, 0:") and standing["status"].endswith(", 1x"),
          f"the status of the first game: {standing['status']!r}")


def control(browser, press, letgo, done, what):
    """A control held until the replay shows that it took it (`done` of the
    replay's standing), then let go."""
    press()
    try:
        browser.wait_for(lambda: done(replay(browser)), what, timeout=10, every=0.01)
    finally:
        letgo()


def check_pause_and_steps(browser, pause, step):
    """Paused, nothing the page shows of the game moves for 1.5 s and the
    status says so; each step adds exactly one tick."""
    control(browser, *pause, lambda r: r["status"].endswith(", paused"), "the replay to pause")
    time.sleep(0.5)
    before, state = replay(browser), browser.state()
    time.sleep(1.5)
    after = replay(browser)
    check(after == before and browser.state() == state, f"the game went on while paused: {before} then {after}")
    for _ in range(2):
        control(browser, *step, lambda r: r["ticks"] > before["ticks"], "a step")
        time.sleep(0.8)
        stepped = replay(browser)
        check(stepped["ticks"] == before["ticks"] + 1 and stepped["status"].endswith(", paused"),
              f"a step went from {before} to {stepped}, not one tick on")
        before = stepped
    control(browser, *pause, lambda r: not r["status"].endswith(", paused"), "the replay to go on")


def clock_rate(browser, seconds):
    """Microseconds of the game's clock per real microsecond, over `seconds`."""
    before, start = replay(browser)["gameMicros"], time.monotonic()
    time.sleep(seconds)
    after, end = replay(browser)["gameMicros"], time.monotonic()
    return (after - before) % MICROS_PER_DAY / ((end - start) * 1e6)


def replay_keys(browser, headless):
    """In fullscreen the replay's line stays under the picture. The window's
    replay keys in the page: Space pauses (the state stands
    still) and resumes, Right steps one tick, Up twice runs the clock some
    four times as fast, Page Down starts the second game, P pauses and
    resumes it as Space does, and Escape leaves for the title."""
    watch_games(browser, headless)
    status_line_in_fullscreen(browser)
    def key(name):
        return (lambda: browser.key(name, "keyDown"), lambda: browser.key(name, "keyUp"))
    check_pause_and_steps(browser, key("Space"), key("Right"))
    normal = clock_rate(browser, 1.5)
    for speed in ("2x", "4x"):
        control(browser, *key("Up"), lambda r: r["status"].endswith(", " + speed), f"the replay at {speed}")
    fast = clock_rate(browser, 1.0)  # 4 s of the first game, which lasts 10.6 s
    print(f"the game's clock at 1x: {normal:.2f} of real time; at 4x: {fast / normal:.2f} times that")
    check(0.6 < normal < 1.4, f"at 1x the game's clock ran at {normal:.2f} of real time")
    check(2.5 < fast / normal < 5.5, f"4x ran the clock {fast / normal:.2f} times as fast as 1x")
    control(browser, *key("PageDown"), lambda r: r["status"].startswith("game 2 of 2, "), "the second game")
    control(browser, *key("P"), lambda r: r["status"].endswith(", paused"), "P to pause the replay")
    control(browser, *key("P"), lambda r: not r["status"].endswith(", paused"), "P to resume the replay")
    left_for_the_title(browser, key("Escape"), "Escape")
    quiet_console(browser, "with the replay keys")


def status_line_in_fullscreen(browser):
    """Alt+Enter goes fullscreen and leaves the replay playing; in
    fullscreen the replay's status line and buttons stay on the screen,
    under the picture, which makes room for them."""
    def alt(event, modifiers):
        browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": event, "key": "Alt", "code": "AltLeft", "windowsVirtualKeyCode": 18, "modifiers": modifiers})
    def enter(event):
        browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": event, "key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "modifiers": 1})
    alt("rawKeyDown", 1)
    time.sleep(0.2)  # long enough for the game to look at the keyboard
    enter("rawKeyDown")
    enter("keyUp")
    time.sleep(0.2)
    alt("keyUp", 0)
    browser.wait_for(lambda: browser.js("return !!document.fullscreenElement"), "fullscreen", timeout=10)
    ticks = replay(browser)["ticks"]
    browser.wait_for(lambda: replay(browser)["ticks"] > ticks + 5, "the replay to play on in fullscreen", timeout=10)
    try:
        def placed():
            return browser.js("""
                const line = document.getElementById('replay-status').getBoundingClientRect();
                const bar = document.getElementById('replay').getBoundingClientRect();
                const picture = document.getElementById('screen').getBoundingClientRect();
                return {inside: document.fullscreenElement.contains(document.getElementById('replay')),
                        line: line.height > 0 && line.bottom <= innerHeight && line.right <= innerWidth,
                        under: bar.top >= picture.bottom - 1 && picture.height > 0};""")
        browser.wait_for(lambda: placed() == {"inside": True, "line": True, "under": True},
                         "the status line under the picture in fullscreen", timeout=10)
        replay(browser)  # the line says what the replay says
    finally:
        browser.js("return document.exitFullscreen()")
        browser.wait_for(lambda: browser.js("return !document.fullscreenElement"), "the end of fullscreen", timeout=10)


def left_for_the_title(browser, stop, what):
    """`stop` (pressed, let go) leaves the replay for the title menu; the
    replay's bar goes and the pad of a touch screen comes back."""
    stop[0]()
    stop[1]()
    browser.wait_for(lambda: browser.js(
        "return !window.tumbrill.replay() && window.tumbrill.controls() === 'menu'"
        " && document.getElementById('replay').hidden && !document.documentElement.classList.contains('replaying')"),
        f"{what} to leave the replay for the title menu")


def replay_buttons(browser, headless):
    """On a phone the replay's buttons, a finger wide and named, do what the
    keys do: pause (the state stands still), one tick forward, faster, next
    game, and Stop leaves for the title; the touch pad is hidden while the
    replay plays, so that its keys leave nothing, and comes back after."""
    phone = TouchScreen(browser)
    watch_games(browser, headless)
    pads_shown = "return Array.from(document.querySelectorAll('.pad'), (p) => p.offsetParent !== null)"
    check(browser.js(pads_shown) == [False, False], f"the pad is shown while the replay plays: {browser.js(pads_shown)}")
    names = ["Previous game", "Game again", "Slower", "Pause", "One tick forward", "Faster", "Next game", "Stop"]
    boxes = browser.js("""
        return Array.from(document.querySelectorAll('#replay button'), (b) => {
            const r = b.getBoundingClientRect();
            return [b.getAttribute('aria-label'), r.x + r.width / 2, r.y + r.height / 2, r.width, r.height];
        });""")
    check([box[0] for box in boxes] == names, f"the replay's buttons: {[box[0] for box in boxes]}")
    for name, _, _, width, height in boxes:
        check(width >= 44 and height >= 44, f"the button {name!r} is {width} x {height} CSS pixels")
    at = {box[0]: box[1:3] for box in boxes}
    def finger(name):
        held = []
        return (lambda: held.append(phone.finger_down(*at[name])), lambda: phone.finger_up(held.pop()))
    check_pause_and_steps(browser, finger("Pause"), finger("One tick forward"))
    check(browser.js("return document.querySelector('#replay button[aria-label=Pause]').getAttribute('aria-pressed')")
          == "false", "the Pause button stays pressed after the replay went on")
    control(browser, *finger("Faster"), lambda r: r["status"].endswith(", 2x"), "the replay at 2x")
    control(browser, *finger("Next game"), lambda r: r["status"].startswith("game 2 of 2, "), "the second game")
    left_for_the_title(browser, finger("Stop"), "Stop")
    check(browser.js(pads_shown) == [True, True], "the pad did not come back after the replay")
    quiet_console(browser, "with the replay buttons")


def drop(browser, name, data):
    """Drags a file over the page and drops it, as a file manager would
    (events built in the page: a real drag of a file cannot be scripted).
    Returns what the page showed while the file was over it."""
    return browser.js("""
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(arguments[1])], arguments[0]));
        const target = document.getElementById('screen');
        const send = (type) => target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                                          cancelable: true}));
        send('dragenter');
        send('dragover');
        const shown = document.getElementById('drop-target');
        const said = shown.hidden ? null : shown.textContent;
        send('drop');
        return said;""", name, list(data))


def watch_dropped(browser, headless):
    """A recording dropped on the page plays as one chosen with "Watch a
    game" does; a file that is not one is refused with the same words as
    when it is chosen, and the game starts as usual."""
    with open(GAMES, "rb") as f:
        games = f.read()
    browser.load()
    said = drop(browser, "games.tumbrill-rec", games)
    check(said and "Drop a recording" in said, f"the page while a file is dragged over it: {said!r}")
    verdict(browser, "consistent")
    check(recording_of_link(browser.driver.current_url) == games, "the page's link is not of the dropped file")
    browser.wait_for(lambda: browser.js("const r = window.tumbrill.replay(); return r && r.ticks > 0"),
                     "the dropped recording to play", timeout=60)
    check(browser.js("return document.getElementById('drop-target').hidden"), "the drop target stayed after the drop")

    notes = os.path.join(tempfile.mkdtemp(), "notes.tumbrill-rec")
    with open(notes, "wb") as f:
        f.write(b"a shopping list\n")
    refusals = []
    for give in (lambda: browser.driver.find_element("id", "watch-file").send_keys(notes),
                 lambda: drop(browser, "notes.tumbrill-rec", b"a shopping list\n")):
        browser.driver.get("about:blank")
        browser.load()
        give()
        refusals.append(verdict(browser, "unreadable"))
        browser.wait_for(lambda: browser.js(
            "try { return !!window.tumbrill.state() && window.tumbrill.controls() === 'menu'; } catch (e) { return false; }"),
            "the title menu instead of a replay", timeout=60)  # after the bomb's 64 MiB, on a loaded machine
        check("#watch=" not in browser.driver.current_url,
              f"the address names a file that does not play: {browser.driver.current_url[:80]}")
    check(refusals[0] == refusals[1] and "line 1: " in refusals[1], f"picked, then dropped: {refusals}")
    # A file far larger than any recording (a film dropped by mistake) is
    # refused at once, without a link made of it.
    page = browser.driver.current_url
    browser.js("""
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(65 << 20)], 'film.mp4'));
        document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));""")
    said = browser.wait_for(lambda: browser.js(
        "const v = document.getElementById('watch-verdict'); return v.textContent.includes('film.mp4') && v.textContent"),
        "the refusal of a film")
    check("film.mp4 is too large for a recording" in said and browser.driver.current_url == page,
          f"a film dropped: {said!r}, the page at {browser.driver.current_url[:80]}")
    # 8 MiB of ticks drawn at random compress to a link longer than any
    # address a browser opens: refused, and the page and its game stay.
    draw = random.Random(1)
    noisy = os.path.join(tempfile.mkdtemp(), "noisy.tumbrill-rec")
    with open(noisy, "w") as f:
        f.write("tumbrill-recording 1 start-level 0\n")
        f.writelines(f"{draw.randrange(256)} {draw.randint(1, 7)} {draw.randint(1, 7)}\n" for _ in range(900_000))
    browser.driver.find_element("id", "watch-file").send_keys(noisy)
    said = browser.wait_for(lambda: browser.js(
        "const v = document.getElementById('watch-verdict'); return v && v.textContent.includes('noisy') && v.textContent"),
        "the refusal of a recording too large for a link", timeout=60)
    check("noisy.tumbrill-rec makes a link too long for a browser" in said and browser.driver.current_url == page
          and browser.js("return window.tumbrill.controls()") == "menu",
          f"a recording too large for a link: {said!r}, the page at {browser.driver.current_url[:80]}")
    quiet_console(browser, "with dropped files")


def end_of(state):
    return {"score": state["score"], "lines": state.get("totalLines", state.get("lines")), "board": state["board"]}


def copied_link(browser):
    """Clicks "Copy link" (the page may copy: permission granted as a
    player would grant it) and gives back what the clipboard holds."""
    browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
        "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"], "origin": browser.url.rstrip("/")})
    browser.driver.find_element("id", "copy-link").click()
    return browser.driver.execute_async_script(
        "const done = arguments[arguments.length - 1]; navigator.clipboard.readText().then(done, (e) => done(String(e)))")


def downloaded(browser, folder, button, ending):
    """Clicks the button and gives back the bytes of the file the browser
    downloads, whose name ends so."""
    downloads = tempfile.mkdtemp(prefix="downloads-", dir=folder)
    browser.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    browser.driver.find_element("id", button).click()
    name = browser.wait_for(lambda: [n for n in os.listdir(downloads) if n.endswith(ending)],
                            f"the file that {button} downloads", timeout=10)[0]
    with open(os.path.join(downloads, name), "rb") as f:
        return f.read()


def saved_recording(browser, folder):
    """Clicks "Save recording" and gives back the bytes of the file the browser downloads."""
    return downloaded(browser, folder, "save-recording", ".tumbrill-rec")


def offered_game(browser, headless, number):
    """At a game over: the link "Copy link" copies, the recording in it and
    what --verify says of it, checked against the page's state at game over."""
    over = browser.state()
    end = browser.js("return window.tumbrill.gameOverState()")
    check(end and end["score"] == over["score"] and end["totalLines"] == over["totalLines"],
          f"the state at game over is {end and end_of(end)}, the game ended with {end_of(over)}")
    check(any(c == 176 for row in end["board"] for c in row), "the state at game over is of the covered well")
    browser.wait_for(lambda: browser.js(
        "const b = document.getElementById('copy-link'); return !b.hidden && b.textContent === 'Copy link'"),
        "the page to offer the game's link", timeout=5)
    link = copied_link(browser)
    check(link.startswith(browser.url + "#watch="), f"Copy link copied {link[:80]!r}, not a link to this page")
    data = recording_of_link(link)
    check(data.startswith(b"tumbrill-recording 2 start-level 9 seed ") and data.count(b"tumbrill-recording") == 1,
          f"the link holds {data[:80]!r}, not the one game played")
    path = os.path.join(headless.folder, f"played{number}.tumbrill-rec")
    with open(path, "wb") as f:
        f.write(data)
    verified = verified_end(headless, path)
    check(verified["consistent"] and verified["ended"], f"--verify says of the played game: {verified}")
    check(end_of(verified) == end_of(end), f"--verify ends the game at {end_of(verified)}, the page at {end_of(end)}")
    return link, data, path, verified


def played_link(browser, headless):
    """Each game played in the page offers its link at game over: the link
    is the page's own address with that one game's recording, which --verify
    calls consistent with the end the game had (the second game of the run
    as well, on its own); "Save recording" saves the same bytes; opened, the
    link says consistent and replays the game to that end."""
    browser.load()
    play_to_name_entry(browser, headless)
    _, first, _, _ = offered_game(browser, headless, 1)
    check(browser.js("return document.getElementById('submit-game').hidden"),
          "Submit to the leaderboard on a page no leaderboard serves")
    saved = saved_recording(browser, headless.folder)
    check(saved == first, f"Save recording saved {saved[:80]!r}, not the link's recording")

    # The name, the table, then "Play Again? Y": a second game, held down too.
    browser.type("ZOE\r")
    time.sleep(1.0)
    browser.type(" ")
    time.sleep(1.0)
    browser.type("y")
    browser.wait_for(lambda: (s := browser.state())["score"] == 0 and s["pieceY"] <= 1, "a second game")
    browser.key("Down", "keyDown")
    try:
        game_over(browser)
    finally:
        browser.key("Down", "keyUp")
    link, second, path, verified = offered_game(browser, headless, 2)
    check(b" drawn 0\n" not in second.split(b"\n", 1)[0] + b"\n",
          f"the second game starts where the generator began: {second[:80]!r}")
    desktop = subprocess.run([headless.binary, "--share-link", path, "--site", browser.url], capture_output=True,
                             text=True, timeout=30).stdout.strip()
    check(recording_of_link(desktop) == second, "--share-link makes a link of another recording")
    print(f"  the played game's link: {len(link)} bytes ({len(desktop)} by --share-link) for {len(second)} bytes"
          " of recording")

    browser.driver.get("about:blank")
    browser.driver.get(link)
    verdict(browser, "consistent")
    # Each piece waits 0.2 s at the top of the well before it falls.
    watched_to_the_end(browser, headless, path, least=0.2 * verified["landings"])
    # "Watch again": the same link, the same verdict, the replay from its start.
    check(ended_choices(browser) == ["Watch again", "Play"], f"after a watched game: {ended_choices(browser)}")
    browser.driver.find_element("id", "watch-again").click()
    browser.wait_for(lambda: browser.js(
        "try { const r = window.tumbrill.replay(); return !!r && r.ticks > 0; } catch (e) { return false; }"),
        "the replay to start again", timeout=60)
    check(browser.driver.current_url == link, f"Watch again went to {browser.driver.current_url[:80]}")
    verdict(browser, "consistent")


def leaderboard_page(browser, headless, web):
    """The page served by tumbrill-server under /play/: "Submit to the
    leaderboard" at game over sends the game; a name the server refuses
    shows its reason and leaves the button to try again; a good one shows
    the rank and what "verified" means, and the table holds the game with
    the score it ended with. The page of another server has no such button."""
    database = os.path.join(headless.folder, "leaderboard.sqlite")
    server, address = leaderboard_server.start(os.path.join(os.path.dirname(headless.binary), "tumbrill-server"),
                                               database, web)
    try:
        browser.url = address + "play/"
        browser.load()
        score = play_to_name_entry(browser, headless)
        button = browser.driver.find_element("id", "submit-game")
        browser.wait_for(lambda: button.is_displayed(), "Submit to the leaderboard at game over")
        answer = lambda: browser.js("return document.getElementById('leaderboard-answer').textContent")
        for name, wanted in (("", "The leaderboard refused the game: the name must be"),
                             ("ANNA", "Kept on the leaderboard, rank: 1. Verified: the server replayed the game")):
            browser.js(f"window.prompt = () => {json.dumps(name)};")
            button.click()
            browser.wait_for(lambda: answer().startswith(wanted), f"the answer {wanted!r} (it says {answer()!r})")
        check(not button.is_displayed(), "the button stays after the game was kept")
        check("does not prove that a person played it at speed" in answer(), f"the answer: {answer()!r}")
        with urllib.request.urlopen(address + "api/leaderboard?limit=10", timeout=10) as reply:
            games = json.loads(reply.read())["games"]
        check([(g["name"], g["score"]) for g in games] == [("ANNA", score)], f"the table holds {games}")
    finally:
        server.kill()
        server.wait()


# --- the table of ways of running: the page's rows ---------------------------

def stored_scores(browser):
    return bytes(browser.js("try { return Array.from(FS.readFile('/scores/hiscore.hi')); } catch (e) { return []; }"))


def store_scores(browser, data):
    """The browser's stored score file, as the next start of the page finds it."""
    browser.load()
    browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        FS.writeFile('/scores/hiscore.hi', new Uint8Array(arguments[0]));
        FS.syncfs(false, (error) => done(String(error)));""", list(data))


def reads_stored_table(browser, row):
    first = bytes(browser.state()["highScores"][0]["name"])
    check((first == b"ANNA      ") == row.reads_scores(), f"the table's first name is {first!r}")


def page_play_row(browser, headless, row):
    """The stored table is the game's; Exit saves it as the table's 147 bytes
    and the page stays, offering the game again."""
    store_scores(browser, ways_of_running.LONGER)
    browser.load()
    reads_stored_table(browser, row)
    time.sleep(1.0)
    for _ in range(3):
        browser.press("Down")
    browser.press("Enter")
    browser.wait_for(lambda: browser.js("return !document.getElementById('ended').hidden"), "the page after Exit")
    expected = ways_of_running.TABLE if row.writes_scores() else ways_of_running.LONGER
    browser.wait_for(lambda: stored_scores(browser) == expected, "the stored file after Exit", timeout=10)
    check(not row.statuses(), f"the row gives the page exit statuses: {row.statuses()}")


def page_watch_keys(browser, headless, row):
    """Every key the row names acts as it says while the link's games play,
    the status line telling how the replay stands, until Escape leaves for
    the title; the touch pad is hidden meanwhile."""
    def key(name):
        return (lambda: browser.key(name, "keyDown"), lambda: browser.key(name, "keyUp"))
    def says(test, what):
        return lambda name: control(browser, *key(name), lambda r: test(r["status"]), f"{name} {what}")
    def pause(name):
        says(lambda s: s.endswith(", paused"), "to pause")(name)
        says(lambda s: not s.endswith(", paused"), "to resume")(name)
    def step(name):
        control(browser, *key("Space"), lambda r: r["status"].endswith(", paused"), "the pause before a step")
        time.sleep(0.3)
        before = replay(browser)["ticks"]
        control(browser, *key(name), lambda r: r["ticks"] > before, f"{name} to step")
        time.sleep(0.8)
        check(replay(browser)["ticks"] == before + 1, f"{name} stepped {replay(browser)['ticks'] - before} ticks")
        control(browser, *key("Space"), lambda r: not r["status"].endswith(", paused"), "the replay to go on")
    actions = {"Space": pause, "P": pause, "Right": step,
               "Up": says(lambda s: s.endswith(", 1/2x"), "to make it 1/2x"),
               "Down": says(lambda s: s.endswith(", 1/4x"), "to make it 1/4x"),
               "PageDown": says(lambda s: s.startswith("game 2 of 2, "), "to start game 2"),
               "PageUp": says(lambda s: s.startswith("game 1 of 2, "), "to start game 1"),
               "Home": says(lambda s: s.startswith("game 1 of 2, 0:00, "), "to start game 1 again"),
               "Escape": lambda name: left_for_the_title(browser, key(name), name)}
    check(row.keys() == list(actions), f"the row's keys {row.keys()}, the case's {list(actions)}")
    watch_games(browser, headless)
    check(browser.js("return Array.from(document.querySelectorAll('.pad'), (p) => p.offsetParent === null)")
          == [True, True], "the touch pad shows while the replay plays")
    # At 1/4x the first game lasts some 40 s, longer than the keys take.
    for speed in ("1/2x", "1/4x"):
        control(browser, *key("Down"), lambda r: r["status"].endswith(", " + speed), f"the replay at {speed}")
    for name in row.keys():
        actions[name](name)
    browser.driver.get("about:blank")  # the next load starts afresh


def page_watch_row(browser, headless, row):
    """A shared link plays to the end and leaves the stored table as it was,
    and each of the row's keys acts as it says."""
    page_watch_keys(browser, headless, row)
    store_scores(browser, ways_of_running.LONGER)
    made = subprocess.run([headless.binary, "--share-link", GAMES, "--site", browser.url], capture_output=True,
                          text=True, timeout=30)
    check(made.returncode == 0, f"--share-link: {made.stderr}")
    browser.driver.get(made.stdout.strip())
    browser.wait_for(lambda: browser.js("try { return !!window.tumbrill.state(); } catch (e) { return false; }"),
                     "the replay to start")
    reads_stored_table(browser, row)
    watched_to_the_end(browser, headless, GAMES)
    expected = ways_of_running.TABLE if row.writes_scores() else ways_of_running.LONGER
    check(stored_scores(browser) == expected, f"the stored file after the replay: {stored_scores(browser)!r}")
    check(not row.statuses(), f"the row gives the page exit statuses: {row.statuses()}")


PAGE_ROWS = {"page play": page_play_row, "page watch": page_watch_row}


def ways_of_running_rows(browser, headless):
    """Every row of docs/architecture.md's table that lives in the page has
    its case here, and each holds."""
    rows = {name: row for name, row in ways_of_running.rows().items() if name.startswith("page ")}
    check(set(rows) == set(PAGE_ROWS), f"the page's rows {sorted(rows)} and cases {sorted(PAGE_ROWS)} differ")
    for name, case in PAGE_ROWS.items():
        try:
            case(browser, headless, rows[name])
        except Failure as failure:
            raise Failure(f"{name}: {failure}")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quick, measure = "--quick" in sys.argv, "--measure" in sys.argv
    if len(args) != 2:
        print(__doc__)
        return 2
    web, binary = args
    folder = tempfile.mkdtemp(prefix="tumbrill-browser-")
    server, failed = None, False
    checks = [("title screen", lambda b, h: title_screen(b, h, measure)), ("menu walk", menu_walk),
              ("the page in the browser's language", page_languages)]
    if not quick:
        checks += [("a game with real keys", lambda b, h: (menu_walk(b, h), play_a_game(b))),
                   ("a whole game by touch", touch_game),
                   ("every phone, standing and lying", every_phone),
                   ("settings panel by keyboard", settings_panel),
                   ("settings panel by touch", settings_panel_by_touch),
                   ("a screen reader and the keyboard alone", screen_reader),
                   ("the CRT look in the page", crt_look_in_the_page),
                   ("responsive keys in the page", responsive_keys),
                   ("a game with a gamepad", gamepad_game),
                   ("name kept after a reload", name_kept_after_reload),
                   ("two tabs keep both scores", two_tabs),
                   ("installable", installable),
                   ("console clean", console_clean),
                   ("the sound rests in silence", sound_rests),
                   ("offline", lambda b, h: offline(b, h, web, folder)),
                   ("the score database on a first visit", first_visit_store),
                   ("damaged stored file", lambda b, h: damaged_store(b, folder)),
                   ("storage full", lambda b, h: storage_full(b, h, folder)),
                   ("demo left alone", demo_left_alone),
                   ("watch a link", watch_link),
                   ("watch tampered links", tampered_links),
                   ("watch a file", watch_file),
                   ("watch the largest recordings", watch_largest),
                   ("watch with the replay keys", replay_keys),
                   ("watch with the replay buttons by touch", replay_buttons),
                   ("watch a dropped file", watch_dropped),
                   ("watch a game played in the page", played_link),
                   ("submit to the leaderboard", lambda b, h: leaderboard_page(b, h, web)),
                   ("ways of running: the page's rows", ways_of_running_rows)]
    only = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--only=")]
    checks = [(name, run) for name, run in checks if not only or only[0] in name]
    try:
        check(os.path.exists(os.path.join(web, "tumbrill.wasm")), f"no web build in {web}")
        server = Server(web)
        headless = Headless(binary, folder)
        for name, run in checks:
            browser = None
            try:
                browser = Browser(server.url, folder)
                run(browser, headless)
                print(f"ok: {name}")
            except Failure as failure:
                failed = True
                print(f"FAILED: {name}: {failure}")
            except Exception as error:  # a page that did not answer as it should
                failed = True
                print(f"FAILED: {name}: {type(error).__name__}: {error}")
            finally:
                if browser:
                    browser.quit()
    except Exception as error:  # the browser or the server could not start
        print(f"FAILED: {type(error).__name__}: {error}")
        failed = True
    finally:
        if server:
            server.stop()
    if not failed:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
