"""A virtual X desktop for tests of real Windows programs under Wine.

    with WineDesktop(runner, wine, prefix) as desktop:
        program = desktop.start("Tonvik.exe", "-show")
        window = desktop.find_window("Orvane Configuration")
        desktop.click(window.x + 164, window.y + 134)
        picture = desktop.window_picture(window)

Xvfb picks a free display; every Windows program runs through the build's
Wine runner (cmake/run-under-wine.sh) in a prefix that only desktops use, one
at a time: its Wine session ends with the desktop. Pointer and
keys are real X events (xdotool); pictures are X window dumps (xwd). Waits
are polls with generous bounds, never fixed sleeps."""

import os
import subprocess
import tempfile
import time
from dataclasses import dataclass

from pictures import read_xwd

POLL_SECONDS = 0.05


@dataclass
class Window:
    id: str
    x: int
    y: int
    width: int
    height: int


class WineDesktop:
    def __init__(self, runner, wine, prefix, screen="1024x768x24", language=None):
        self.runner = runner
        self.wine = wine
        self.prefix = prefix
        self.screen = screen
        self.language = language
        self.env = None
        self._server = None
        self._programs = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        self._log = tempfile.TemporaryFile()
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=self._log, stderr=self._log)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()  # written once the server accepts clients
        if not number:
            self._server.kill()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}")
        if self.language:
            for name in ("LANG", "LC_ALL", "LC_MESSAGES"):
                self.env[name] = self.language
        return self

    def __exit__(self, *exc):
        try:
            self.stop_programs()
            # Wine's desktop process belongs to this screen: end the prefix's
            # session with it, or the next desktop's programs would find a
            # desktop whose screen is gone.
            session = dict(self.env, WINEPREFIX=self.prefix)
            subprocess.run(["wineserver", "-k"], env=session, timeout=60)
            subprocess.run(["wineserver", "-w"], env=session, timeout=60)
        finally:
            self._server.terminate()
            self._server.wait()
            self._log.close()

    # Windows programs -------------------------------------------------------

    def _command(self, exe, args):
        return [self.runner, self.wine, self.prefix, exe, *args]

    def run(self, exe, *args, timeout=60):
        """Runs a Windows program to its end; returns (exit code, stdout text).
        The output goes through a file, not a pipe: the first Wine process of
        a session starts Wine's own servers, which inherit its handles and
        would keep a pipe open long after the program ended."""
        with tempfile.TemporaryFile() as out:
            code = subprocess.run(self._command(exe, args), env=self.env, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=timeout).returncode
            out.seek(0)
            return code, out.read().decode("utf-8", "replace")

    def stop_programs(self):
        """Kills what start() started and is still running."""
        for program in self._programs:
            if program.poll() is None:
                program.kill()
            program.wait()
        self._programs.clear()

    def start(self, exe, *args):
        """Starts a Windows program; it is killed at the end if still running."""
        program = subprocess.Popen(self._command(exe, args), env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self._programs.append(program)
        return program

    @staticmethod
    def wait_for(condition, what, timeout=30):
        """Polls `condition` until it returns something true; returns that."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what}")
            time.sleep(POLL_SECONDS)

    def wait_exit(self, program, timeout=30):
        try:
            return program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s") from None

    # Windows on the X screen ------------------------------------------------

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, timeout=30)
        return done.stdout.decode("utf-8", "replace")

    def visible_windows(self, name=None, program=None):
        """Ids of the mapped windows of this program (X class, e.g.
        "tonvik.exe") and/or with exactly this title ("" for none)."""
        if program is not None:
            ids = self.xdotool("search", "--onlyvisible", "--class", f"^{_regex_escape(program)}$").split()
        else:
            ids = self.xdotool("search", "--onlyvisible", "--name", f"^{_regex_escape(name)}$").split()
        if name is not None:
            ids = [i for i in ids if self.xdotool("getwindowname", i).rstrip("\n") == name]
        return ids

    def geometry(self, window_id):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window_id).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        if "X" not in values:
            return None  # gone meanwhile
        return Window(window_id, values["X"], values["Y"], values["WIDTH"], values["HEIGHT"])

    def find_window(self, name=None, program=None, timeout=30):
        def found():
            ids = self.visible_windows(name, program)
            return self.geometry(ids[-1]) if ids else None

        return self.wait_for(found, f"a window {name or ''} of {program or 'any program'}", timeout)

    def wait_gone(self, name=None, program=None, timeout=30):
        self.wait_for(lambda: not self.visible_windows(name, program), f"window {name} to close", timeout)

    def window_picture(self, window):
        """What the screen shows of `window`, from the screen itself."""
        dump = subprocess.run(["xwd", "-silent", "-root"], env=self.env, capture_output=True, timeout=30).stdout
        return read_xwd(dump, (window.x, window.y, window.width, window.height))

    # Pointer and keyboard ---------------------------------------------------

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", 1)

    def press(self, x, y):
        self.xdotool("mousemove", x, y, "mousedown", 1)

    def release(self, x, y):
        self.xdotool("mousemove", x, y, "mouseup", 1)

    def key(self, *keys):
        self.xdotool("key", *keys)


def _regex_escape(text):
    return "".join("\\" + c if c in r".^$*+?()[]{}|\\" else c for c in text)
