#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game on a desktop: the window's size, icon and remembered state, and
the message box of a fatal error, each under an Xvfb of its own.

Every run has scratch HOME, XDG_CONFIG_HOME and XDG_DATA_HOME folders. The
window's size is read with xdotool; keys are sent with xdotool as a player
presses them. Exit status 0: passed; 1: failed; 77: this machine cannot run
Xvfb.

Usage: desktop_test.py PATH_TO_TUMBRILL [TEST_NAME...]
"""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from real_window_test import give_focus  # noqa: E402
from script_checks import Failure, check  # noqa: E402


class Skip(Exception):
    pass


def wait_until(condition, what, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}")


class Desktop:
    """An Xvfb screen of the given size on a display number it picks itself."""

    # The X server's fonts: SDL draws its own message box with the core
    # fonts of a server that has them, and hands the box to zenity on one
    # with only the two built into the server.
    CORE_FONTS = "/usr/share/fonts/X11/misc,built-ins"
    NO_CORE_FONTS = "built-ins"

    def __init__(self, folder, width, height, fonts=CORE_FONTS):
        self.folder = folder
        self.width, self.height = width, height
        read, write = os.pipe()
        log = open(os.path.join(folder, f"xvfb-{width}x{height}.log"), "w")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24", "-noreset",
                                      "-fp", fonts, "-nolisten", "tcp"], pass_fds=(write,), stdout=log, stderr=log)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                byte = pipe.read(1)
                if not byte:
                    break
                number += byte
        if not number.strip():
            self.xvfb.kill()
            raise Skip(f"Xvfb did not start (status {self.xvfb.wait()})")
        self.display = ":" + number.decode().strip()
        self.game = None
        self.window_manager = None
        self.log_path = None

    def start_window_manager(self):
        """openbox, which frames every window with a title bar and borders;
        ready once it runs its start-up command. It names itself on the root
        window earlier, while it is still starting: a window mapped then is
        never shown (openbox loses the request, and SDL waits for the window
        to appear without end), which a slow start makes likely."""
        log = open(os.path.join(self.folder, "openbox.log"), "w")
        started = os.path.join(self.folder, "openbox-started")
        if os.path.exists(started):
            os.remove(started)  # left by the screen before, in the same folder
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {shlex.quote(started)}"],
                                               env=self.env(), stdout=log, stderr=log)

        def ready():
            check(self.window_manager.poll() is None, f"openbox ended with status {self.window_manager.returncode}")
            return os.path.exists(started)
        wait_until(ready, "openbox to manage the screen", 30)

    def frame(self, window):
        """The frame around the window, as the window manager tells it:
        left, right, top, bottom."""
        def told():
            text = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.env(), capture_output=True,
                                  text=True, timeout=30).stdout
            match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", text)
            return tuple(int(n) for n in match.groups()) if match else None
        return wait_until(told, "the window's frame extents", 10)

    def env(self):
        return dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                    HOME=os.path.join(self.folder, "home"), XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                    XDG_DATA_HOME=os.path.join(self.folder, "data"))

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def start(self, binary, *args, cwd=None, data_home=None):
        self.log_path = os.path.join(self.folder, "game.log")
        log = open(self.log_path, "w")
        env = self.env()
        if data_home:
            env["XDG_DATA_HOME"] = data_home
        self.game = subprocess.Popen([binary, *args], cwd=cwd or self.folder, env=env, stdout=log, stderr=log)

    def find_window(self, title, timeout=30):
        def found():
            check(self.game.poll() is None, f"the game ended with status {self.game.returncode}: {self.log()}")
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=self.env(),
                                    capture_output=True, text=True, timeout=30)
            return result.stdout.split()[0] if result.returncode == 0 and result.stdout.split() else None
        try:
            return wait_until(found, f"a window named {title}", timeout)
        except Failure as failure:
            hidden = subprocess.run(["xdotool", "search", "--name", title], env=self.env(), capture_output=True,
                                    text=True, timeout=30).stdout.split()
            states = [re.findall(r"Map State: (\w+)", subprocess.run(["xwininfo", "-id", window], env=self.env(),
                                                                     capture_output=True, text=True,
                                                                     timeout=30).stdout) for window in hidden]
            raise Failure(f"{failure} (windows of that name not shown: {hidden}, map states {states}); "
                          f"the game says: {self.log()}")

    def find_box(self, timeout=30):
        """The shown window titled ERROR_BOX_TITLE, whichever draws it:
        SDL's own box names itself in a way xdotool's search does not
        match, so the whole tree of windows is read."""
        def found():
            return self.shown_boxes()[:1]
        try:
            return wait_until(found, "the message box", timeout)[0]
        except Failure as failure:
            raise Failure(f"{failure}; the game says: {self.log()}")

    def shown_boxes(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env(), capture_output=True, text=True,
                              timeout=30).stdout
        boxes = []
        for window in re.findall(r"^\s*(0x[0-9a-f]+) \"Tumbrill: error\"", tree, re.MULTILINE):
            state = subprocess.run(["xwininfo", "-id", window], env=self.env(), capture_output=True, text=True,
                                   timeout=30).stdout
            if "IsViewable" in state:
                boxes.append(window)
        return boxes

    def focus(self, window):
        give_focus(window, self.env(), "the focus")

    def size(self, window):
        text = self.xdotool("getwindowgeometry", window)
        match = re.search(r"Geometry: (\d+)x(\d+)", text)
        check(match, f"no geometry in {text!r}")
        return int(match.group(1)), int(match.group(2))

    def stop_game(self):
        """SIGTERM, which leaves as the menu's Exit does; returns the status."""
        if self.game.poll() is None:
            self.game.send_signal(signal.SIGTERM)
        return self.game.wait(timeout=30)

    def log(self):
        with open(self.log_path) as f:
            return f.read()

    def close(self):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait(timeout=30)
        self.xvfb.terminate()
        self.xvfb.wait()


def settings_text(folder):
    path = os.path.join(folder, "config", "tumbrill", "tumbrill.toml")
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read()


def window_size_fits_the_screen(binary, folder):
    """Without a scale, as large as fits at 4:3, on a small and on a large
    screen (with integer scaling, the exact whole factors that fit); a
    --scale too large for the screen is reduced with a note; the settings
    file's window options apply, and the command line wins over them."""
    for (width, height), args, settings, expected, note in [
        ((800, 600), [], "", (800, 600), False),
        ((800, 600), ["--scale", "3"], "", (640, 480), True),
        ((2560, 1600), [], "", (2133, 1599), False),
        ((2560, 1600), ["--integer-scaling"], "", (2240, 1600), False),
        ((2560, 1600), ["--scale", "2", "--square-pixels"], "", (640, 400), False),
        # The settings file's scale and square pixels, and the command line over them.
        ((2560, 1600), [], "[window]\nscale = 1\nsquare_pixels = true\n", (320, 200), False),
        ((2560, 1600), ["--scale", "3"], "[window]\nscale = 1\n", (960, 720), False),
    ]:
        config = os.path.join(folder, "config", "tumbrill")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "tumbrill.toml"), "w") as f:
            f.write(settings)
        desktop = Desktop(folder, width, height)
        try:
            desktop.start(binary, *args)
            window = desktop.find_window("^Tumbrill$")
            size = wait_until(lambda: desktop.size(window) == expected and expected, f"the window at {expected}", 10)
            check(size == expected, f"{args} on {width} x {height}: the window is {desktop.size(window)}")
            icon = subprocess.run(["xprop", "-id", window, "_NET_WM_ICON"], env=desktop.env(), capture_output=True,
                                  text=True, timeout=30).stdout
            check("Icon (64 x 64)" in icon, f"the window has no 64 x 64 icon: {icon[:80]!r}")
            check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
            told = "does not fit the desktop's" in desktop.log()
            check(told == note, f"{args} on {width} x {height}: the note is {'missing' if note else 'there'}: "
                                f"{desktop.log()}")
            check(settings_text(folder) == settings, "a window the player left alone was remembered")
        finally:
            desktop.close()


def framed_window_fits_the_screen(binary, folder):
    """Under a window manager that draws frames, the window with its frame
    fits the screen: at first as large as the screen at 4:3, then, once the
    window manager has told the frame, as large as fits with it."""
    for width, height in [(1280, 740), (1280, 1024)]:
        desktop = Desktop(folder, width, height)
        try:
            desktop.start_window_manager()
            desktop.start(binary)
            window = desktop.find_window("^Tumbrill$")
            left, right, top, bottom = desktop.frame(window)
            check(top > 0, f"openbox drew no title bar: {(left, right, top, bottom)}")
            fill = min(width - left - right, (height - top - bottom) * 4 // 3)
            expected = (fill, fill * 3 // 4)
            wait_until(lambda: desktop.size(window) == expected, f"the window at {expected}", 10)
            time.sleep(0.5)  # the size stays
            size = desktop.size(window)
            check(size == expected, f"on {width} x {height} the window is {size}, not {expected}")
            check(size[1] + top + bottom <= height and size[0] + left + right <= width,
                  f"on {width} x {height} the framed window is {size[0] + left + right} x {size[1] + top + bottom}")
            check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
            check(settings_text(folder) == "", "a size the game chose itself was remembered")
        finally:
            desktop.close()


def start_unruly_window_manager(desktop, mode):
    """tests/real_window/unruly_window_manager.cpp, built by ctest, which
    names it in TUMBRILL_UNRULY_WINDOW_MANAGER; False when it is not named."""
    manager = os.environ.get("TUMBRILL_UNRULY_WINDOW_MANAGER")
    if not manager:
        print("note: TUMBRILL_UNRULY_WINDOW_MANAGER is not set (ctest sets it); this case is left out")
        return False
    desktop.window_manager = subprocess.Popen([manager, mode], env=desktop.env(), stdout=subprocess.PIPE, text=True)
    check(desktop.window_manager.stdout.readline().strip() == "ready", f"the window manager ({mode}) did not start")
    return True


def a_lost_request_to_show_the_window_is_made_again(binary, folder):
    """Under a window manager that loses the first request to map a window
    (as openbox does while it is still starting), the window appears all the
    same, soon, and the game ends as it should."""
    desktop = Desktop(folder, 1280, 1024)
    try:
        if not start_unruly_window_manager(desktop, "lose-first-map"):
            return
        desktop.start(binary)
        started = time.monotonic()
        desktop.find_window("^Tumbrill$")
        shown_after = time.monotonic() - started
        check(shown_after < 20, f"the window appeared only after {shown_after:.1f} s")
        check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
        check("has not shown the window" not in desktop.log(), f"the game gave up asking: {desktop.log()}")
        print(f"note: the window appeared {shown_after:.1f} s after the start")
    finally:
        desktop.close()


def a_refused_request_is_not_the_end(binary, folder):
    """A window taken back the moment it is mapped, as a window manager that
    starts just then does to frame it, cannot take the focus SDL gives it
    where it saw no window manager: the server refuses the request, and the
    game says so and goes on (Xlib alone would end it there)."""
    desktop = Desktop(folder, 1280, 1024)
    try:
        if not start_unruly_window_manager(desktop, "take-back"):
            return
        desktop.start(binary)
        desktop.find_window(r"^Tumbrill( \(paused\))?$")  # the focus may have come and gone
        time.sleep(1)
        check(desktop.game.poll() is None, f"the game ended with status {desktop.game.returncode}: {desktop.log()}")
        check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
        check(re.fullmatch(r"(tumbrill: the X server refused a request \(error \d+, request \d+\.\d+\); "
                           r"the game goes on\n)+", desktop.log()), f"the game said: {desktop.log()}")
    finally:
        desktop.close()


def window_state_is_remembered(binary, folder):
    """The size the player gives the window and fullscreen are written into
    the settings file at the end, and the next start opens with them."""
    desktop = Desktop(folder, 1920, 1080)
    try:
        desktop.start(binary)
        window = desktop.find_window("^Tumbrill$")
        check(desktop.size(window) == (1440, 1080), f"the window opened at {desktop.size(window)}, not 1440 x 1080")
        desktop.xdotool("windowsize", window, "700", "500")
        wait_until(lambda: desktop.size(window) == (700, 500), "the window at 700 x 500", 10)
        time.sleep(0.3)  # the game takes in the resize at its next poll
        check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
        text = settings_text(folder)
        for line in ("fullscreen = false", "width = 700", "height = 500"):
            check(line in text, f"the settings file lacks {line!r}: {text!r}")

        desktop.start(binary)
        window = desktop.find_window("^Tumbrill$")
        check(desktop.size(window) == (700, 500), f"the window opened at {desktop.size(window)}, not 700 x 500")
        desktop.focus(window)
        desktop.xdotool("key", "--window", window, "alt+Return")
        time.sleep(0.5)
        check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
        text = settings_text(folder)
        for line in ("fullscreen = true", "width = 700", "height = 500"):
            check(line in text, f"the settings file lacks {line!r} after Alt+Enter: {text!r}")

        # Started in fullscreen: Alt+Enter leaves it, and that is written.
        # (Without a window manager fullscreen changes nothing on the
        # screen, and SDL's idea of the window's size is the screen's; a
        # window manager sets it back as the window leaves fullscreen.)
        desktop.start(binary)
        window = desktop.find_window("^Tumbrill$")
        desktop.focus(window)
        desktop.xdotool("key", "--window", window, "alt+Return")
        time.sleep(0.5)
        check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
        text = settings_text(folder)
        check("fullscreen = false" in text, f"leaving fullscreen was not remembered: {text!r}")
    finally:
        desktop.close()


def damaged_table(folder):
    """A fresh work folder whose score file is damaged (its header cut
    short): the folder and the file."""
    work = os.path.join(folder, "work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    table = os.path.join(work, "hiscore.hi")
    with open(table, "wb") as f:
        f.write(b"\xfd\x00")
    return work, table


def damaged_table_asks_what_to_do(binary, folder):
    """A damaged score file stops the game with a box of two buttons, drawn
    by SDL or by zenity: Enter takes the safe one, Quit, and leaves the file
    as it was; in zenity's box Tab and Enter take the other one, and the game
    starts with an empty table, the damaged file kept beside it. stderr has
    the same words as the box."""
    for fonts in (Desktop.CORE_FONTS, Desktop.NO_CORE_FONTS):
        desktop = Desktop(folder, 1280, 1024, fonts)
        try:
            work, table = damaged_table(folder)
            desktop.start(binary, cwd=work)
            box = desktop.find_box()
            check(desktop.game.poll() is None, "the game did not wait for the box to be closed")
            desktop.focus(box)
            desktop.xdotool("key", "--window", box, "Return")
            status = desktop.game.wait(timeout=30)
            log = desktop.log()
            check(status == 1, f"fonts {fonts}: Enter: the game ended with status {status}: {log}")
            check(table + ": Bad file mode" in log, f"stderr lacks the file's path: {log}")
            check("Start with an empty table" in log, f"stderr lacks the choice: {log}")
            check(sorted(os.listdir(work)) == ["hiscore.hi"], f"Quit changed the folder: {os.listdir(work)}")
            wait_until(lambda: not desktop.shown_boxes(), "the box to go", 10)
            if fonts == Desktop.NO_CORE_FONTS:
                desktop.start(binary, cwd=work)
                box = desktop.find_box()
                desktop.focus(box)
                desktop.xdotool("key", "--window", box, "Tab", "Return")
                desktop.find_window("^Tumbrill$")
                check(desktop.stop_game() == 0, f"the game ended badly: {desktop.log()}")
                with open(table + ".damaged", "rb") as f:
                    check(f.read() == b"\xfd\x00", "the damaged file was not kept as it was")
                check(not os.path.exists(table) or os.path.getsize(table) == 147,
                      f"the new table is no table: {os.listdir(work)}")
                check("kept as " + table + ".damaged" in desktop.log(), f"stderr lacks the new name: {desktop.log()}")
        finally:
            desktop.close()


def two_damaged_table_boxes_lose_no_table(binary, folder):
    """Two copies show the damaged-table box at once. One answers "Start with
    an empty table": the damaged file is set aside, and a third copy saves a
    table. Then the other answers the same: the table the third one saved
    stays as it is, and that copy is told the table was mended meanwhile and
    plays on with it."""
    desktop = Desktop(folder, 1280, 1024, Desktop.NO_CORE_FONTS)
    second = None
    try:
        work, table = damaged_table(folder)
        desktop.start(binary, cwd=work)
        second_log = os.path.join(folder, "second.log")
        with open(second_log, "w") as log:
            second = subprocess.Popen([binary], cwd=work, env=desktop.env(), stdout=log, stderr=log)
        boxes = wait_until(lambda: len(desktop.shown_boxes()) == 2 and desktop.shown_boxes(), "both boxes", 30)
        desktop.focus(boxes[0])
        desktop.xdotool("key", "--window", boxes[0], "Tab", "Return")
        wait_until(lambda: os.path.exists(table + ".damaged"), "the damaged file to be set aside", 30)
        saved = b"\xfd\x00\x00\x00\x00\x8c\x00" + b"CARL" * 35  # the third copy's table
        with open(table + ".new", "wb") as f:
            f.write(saved)
        os.rename(table + ".new", table)
        desktop.focus(boxes[1])
        desktop.xdotool("key", "--window", boxes[1], "Tab", "Return")
        wait_until(lambda: not desktop.shown_boxes(), "both boxes to go", 30)

        def told_meanwhile():
            with open(second_log) as f:
                return "the table was mended meanwhile" in desktop.log() + f.read()
        wait_until(told_meanwhile, "the second answer to be told the table was mended", 30)
        check(desktop.stop_game() == 0, f"a copy ended badly: {desktop.log()}")
        second.send_signal(signal.SIGTERM)
        check(second.wait(timeout=30) == 0, "the other copy ended badly")
        check(sorted(os.listdir(work)) == ["hiscore.hi", "hiscore.hi.damaged"],
              f"the saved table was set aside too: {sorted(os.listdir(work))}")
        with open(table, "rb") as f:
            check(f.read() == saved, "the table the third copy saved is not the score file any more")
        with open(table + ".damaged", "rb") as f:
            check(f.read() == b"\xfd\x00", "the damaged file was not kept as it was")
    finally:
        if second and second.poll() is None:
            second.kill()
            second.wait()
        desktop.close()


def processes_under(pid):
    """The processes the given one started, and theirs, from /proc."""
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(name))
    found, parents = [], [pid]
    while parents:
        for child in children.get(parents.pop(), []):
            found.append(child)
            parents.append(child)
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def close_signals_end_the_game_and_its_box(binary, folder):
    """SIGTERM, SIGHUP and Ctrl+C (SIGINT) while a box is up, in SDL's own
    box and in zenity's: the game ends at once as Exit does (the
    damaged-table box: status 0, the file as it was; the box of a fatal
    error: that error's status 1), and the box goes with it, its processes
    and its window."""
    cases = [(sig, fonts, "damaged", 0) for fonts in (Desktop.CORE_FONTS, Desktop.NO_CORE_FONTS)
             for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)]
    cases.append((signal.SIGTERM, Desktop.NO_CORE_FONTS, "fatal", 1))
    for sig, fonts, box_of, want in cases:
        what = f"{signal.Signals(sig).name} in the {box_of} box, fonts {fonts}"
        desktop = Desktop(folder, 1024, 768, fonts)
        try:
            work, table = damaged_table(folder)
            if box_of == "damaged":
                desktop.start(binary, cwd=work)
            else:  # a good table, and a data folder too long to be made
                os.remove(table)
                desktop.start(binary, cwd=work, data_home=os.path.join(folder, "d" * (5000 - len(folder) - 1)))
            desktop.find_box()
            helpers = processes_under(desktop.game.pid)
            check(helpers, f"{what}: the box has no process of its own")
            desktop.game.send_signal(sig)
            try:
                status = desktop.game.wait(timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure(f"{what}: the game is still there 10 s after the signal: {desktop.log()}")
            check(status == want, f"{what}: the game ended with status {status}, not {want}: {desktop.log()}")
            wait_until(lambda: not desktop.shown_boxes(), f"{what}: the box to go with the game", 10)
            wait_until(lambda: not any(alive(pid) for pid in helpers), f"{what}: the box's processes {helpers} to end",
                       10)
            if box_of == "damaged":
                check(sorted(os.listdir(work)) == ["hiscore.hi"], f"{what}: the folder changed: {os.listdir(work)}")
                with open(table, "rb") as f:
                    check(f.read() == b"\xfd\x00", f"{what}: the damaged file changed")
        finally:
            desktop.close()


def a_long_message_fits_its_box(binary, folder):
    """A message thousands of characters long (a data folder of 5,000) is
    wrapped and cut in the box, which every X server can draw; stderr has
    it whole, and the box goes with the game."""
    for fonts in (Desktop.CORE_FONTS, Desktop.NO_CORE_FONTS):
        desktop = Desktop(folder, 1024, 768, fonts)
        try:
            work = os.path.join(folder, "work")
            os.makedirs(work, exist_ok=True)
            long_folder = os.path.join(folder, "d" * (5000 - len(folder) - 1))
            desktop.start(binary, cwd=work, data_home=long_folder)
            box = desktop.find_box()
            width, height = desktop.size(box)
            check(width <= 1024 and height <= 768, f"fonts {fonts}: the box is {width} x {height}")
            desktop.focus(box)
            desktop.xdotool("key", "--window", box, "Return")
            status = desktop.game.wait(timeout=30)
            check(status == 1, f"fonts {fonts}: the game ended with status {status}: {desktop.log()[:300]}")
            check(long_folder in desktop.log(), "stderr lacks the whole folder's name")
            wait_until(lambda: not desktop.shown_boxes(), "the box to go with the game", 10)
        finally:
            desktop.close()


def an_unreadable_recording_shows_the_box(binary, folder):
    """A recording opened from the desktop that cannot be watched (damaged,
    missing, a folder) stops the game with the box of a fatal error, as a
    damaged score file does, before any window opens; stderr says what it
    always said, and the game ends with status 2 once the box is closed."""
    damaged = os.path.join(folder, "damaged.tumbrill-rec")
    with open(damaged, "w") as f:
        f.write("a shopping list\n")
    missing = os.path.join(folder, "missing.tumbrill-rec")
    a_folder = os.path.join(folder, "folder.tumbrill-rec")
    os.makedirs(a_folder)
    desktop = Desktop(folder, 1024, 768)
    try:
        for path in (damaged, missing, a_folder):
            said = subprocess.run([binary, "--headless", path], capture_output=True, text=True, timeout=30).stderr
            check(said.startswith(f"tumbrill: {path}"), f"a headless run says {said!r}")
            desktop.start(binary, path)
            box = desktop.find_box()
            check(not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tumbrill$"],
                                     env=desktop.env(), capture_output=True, timeout=30).stdout.split(),
                  f"{path}: a game window opened")
            desktop.focus(box)
            desktop.xdotool("key", "--window", box, "Return")
            status = desktop.game.wait(timeout=30)
            check(status == 2, f"{path}: the game ended with status {status}: {desktop.log()[:300]}")
            check(desktop.log() == said, f"{path}: stderr says {desktop.log()!r}, not {said!r}")
            wait_until(lambda: not desktop.shown_boxes(), "the box to go with the game", 10)
    finally:
        desktop.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    # SDL shows its message boxes through zenity.
    if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "xprop", "xwininfo", "zenity", "openbox")):
        print("SKIPPED: Xvfb, xdotool, xprop, xwininfo, zenity or openbox is not installed")
        return SKIP
    only = sys.argv[2:]  # test names, to run only those
    status = 0
    for test in (window_size_fits_the_screen, framed_window_fits_the_screen,
                 a_lost_request_to_show_the_window_is_made_again, a_refused_request_is_not_the_end,
                 window_state_is_remembered,
                 damaged_table_asks_what_to_do, two_damaged_table_boxes_lose_no_table,
                 close_signals_end_the_game_and_its_box, a_long_message_fits_its_box,
                 an_unreadable_recording_shows_the_box):
        if only and test.__name__ not in only:
            continue
        folder = tempfile.mkdtemp(prefix="tumbrill-desktop-")
        try:
            test(binary, folder)
            print(f"passed: {test.__name__}")
        except Skip as skip:
            print(f"SKIPPED: {skip}")
            return SKIP
        except Failure as failure:
            print(f"FAILED: {test.__name__}: {failure}")
            status = 1
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
