"""What every GUI test of Tonvik.exe shares: the paths the build hands over,
a desktop per test class, the probe's commands, the fake headset and the
pictures of the configuration window's frames."""

import os
import selectors
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.environ["ORVANE_TEST_SUPPORT"])

from pictures import read_bmp, read_png  # noqa: E402,F401
from wine_desktop import WineDesktop  # noqa: E402

TONVIK = os.environ["TONVIK_EXE"]
PROBE = os.environ["TONVIK_PROBE"]
FAKE_MMDEVICE = os.environ["TONVIK_FAKE_MMDEVICE"]
ART = os.environ["TONVIK_ART"]
DOCS = os.environ["TONVIK_DOCS"]
HEADSET = f"USB\\VID_{os.environ['TONVIK_HEADSET_VENDOR_ID']}&PID_{os.environ['TONVIK_HEADSET_PRODUCT_ID']}&MI_00"
RUNNER, WINE, PREFIX = os.environ["ORVANE_WINE_RUNNER"], os.environ["ORVANE_WINE"], os.environ["ORVANE_WINEPREFIX"]

TITLE = "Orvane Configuration"
PROGRAM = "tonvik.exe"  # the X class of the program's windows
HEADSET_ID = HEADSET + "\\7&2A3B4C5D&0&0000"
TRAY_SELECT = 0x400  # NIN_SELECT
TRAY_RIGHT_BUTTON_DOWN = 0x204  # WM_RBUTTONDOWN

DISC_CENTRE = (164, 134)
CLOSE_POINT = (300, 20)
BACKGROUND_POINT = (20, 200)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Frames:
    """The artwork as the window must show it."""

    def __init__(self):
        self.background = read_bmp(os.path.join(ART, "Background.bmp"))
        round_strip = read_bmp(os.path.join(ART, "RoundButton.bmp"))
        close_strip = read_bmp(os.path.join(ART, "CloseButton.bmp"))
        self.round = [round_strip.crop(90 * i, 0, 90, 90) for i in range(4)]
        self.close = [close_strip.crop(20 * i, 0, 20, 18) for i in range(3)]

    def shown(self, picture):
        """(round button frame, close button frame) that `picture` of the
        whole window shows, None for a region matching no frame; and whether
        the rest of it is the background, pixel for pixel."""
        round_part = picture.crop(118, 90, 90, 90)
        close_part = picture.crop(296, 12, 20, 18)
        round_frame = next((i for i, f in enumerate(self.round) if f == round_part), None)
        close_frame = next((i for i, f in enumerate(self.close) if f == close_part), None)
        rest_matches = all(
            picture.pixel(x, y) == self.background.pixel(x, y)
            for y in range(picture.height) for x in range(picture.width)
            if not (118 <= x < 208 and 90 <= y < 180) and not (296 <= x < 316 and 12 <= y < 30))
        return round_frame, close_frame, rest_matches


class Probe:
    """One probe process for a whole test class, answering command after
    command (its "serve" mode)."""

    def __init__(self, desktop):
        self.process = subprocess.Popen(desktop._command(PROBE, ["serve"]), env=desktop.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self.pending = b""

    def __call__(self, *args, timeout=60):
        self.process.stdin.write(("\t".join(args) + "\n").encode("utf-8"))
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        while b"\x1e" not in self.pending or not self.pending.split(b"\x1e", 1)[1].endswith(b"\n"):
            if not self.selector.select(max(0.0, deadline - time.monotonic())):
                raise AssertionError(f"the probe did not answer {' '.join(args)} within {timeout} s")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError(f"the probe ended at {' '.join(args)}")
            self.pending += chunk
        answer, rest = self.pending.split(b"\x1e", 1)
        code, _, self.pending = rest.partition(b"\n")
        return int(code), answer.decode("utf-8").replace("\r\n", "\n")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class TonvikTestCase(unittest.TestCase):
    """One virtual desktop per test class; every test starts from a settings
    key without values, the headset plugged in and no Tonvik running."""

    language = None
    frames = Frames()

    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(RUNNER, WINE, PREFIX, language=cls.language).__enter__()
        try:
            cls.probe_server = Probe(cls.desktop)
            cls.probe_ok("register-fake", windows_path(FAKE_MMDEVICE))
            # Without a window manager Wine would wait for one at every hide.
            cls.probe_ok("unmanaged", os.path.basename(TONVIK))
        except BaseException:
            cls.desktop.__exit__(None, None, None)  # tearDownClass does not run
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.probe_server.close()
        finally:
            cls.desktop.__exit__(None, None, None)

    def setUp(self):
        self.probe_ok("key-delete")
        self.probe_ok("key-create")
        self.desktop.wait_for(lambda: self.probe("hidden")[0] == 1, "no Tonvik to be running")
        self.plug(f"active {HEADSET_ID}")
        self.probe_ok("fake-reset")

    def tearDown(self):
        self.desktop.stop_programs()
        self.probe_ok("key-delete")

    # The probe ----------------------------------------------------------------

    @classmethod
    def probe(cls, *args):
        return cls.probe_server(*args)

    @classmethod
    def probe_ok(cls, *args):
        code, out = cls.probe(*args)
        if code != 0:
            raise AssertionError(f"probe {' '.join(args)} failed with {code}")
        return out

    def stored(self, name="PKEY_Virtualizer_Enabled"):
        return self.probe_ok("get", name).strip()

    def plug(self, *endpoints):
        self.probe_ok("endpoints", *endpoints)

    def fake_count(self, name):
        return int(self.probe_ok("fake-count", name))

    # The program ----------------------------------------------------------------

    def start_tonvik(self, *args):
        """Starts Tonvik and waits until its start is done: the hidden window
        is there (it can be found while it is still being created) and, where
        the settings key exists, the debug mode word it removes is gone."""
        marked = self.probe("set", "PKEY_DebugMode_Settings", "1")[0] == 0
        program = self.desktop.start(TONVIK, *args)

        def started():
            if program.poll() is not None:
                return True
            return self.probe("hidden")[0] == 0 and (not marked or self.stored("PKEY_DebugMode_Settings") == "absent")

        self.desktop.wait_for(started, "the tray program's start")
        self.assertIsNone(program.poll(), "Tonvik ended at start")
        return program

    def tray(self, notification):
        self.probe_ok("tray", hex(notification))

    def open_window(self, *args):
        """Starts Tonvik with `args` and opens the window from the tray."""
        self.start_tonvik(*args)
        self.tray(TRAY_SELECT)
        return self.desktop.find_window(TITLE, PROGRAM)

    def wait_window_closed(self):
        """The window is gone and the monitor has left the enumerator."""
        self.desktop.wait_gone(TITLE, PROGRAM)
        self.desktop.wait_for(lambda: self.fake_count("Registrations") == 0, "the monitor to unregister")

    # Pictures of the window -----------------------------------------------------

    def wait_frames(self, window, round_frame, close_frame=0):
        def shows():
            seen = self.frames.shown(self.desktop.window_picture(window))
            return seen if seen == (round_frame, close_frame, True) else None

        try:
            self.desktop.wait_for(shows, f"round button frame {round_frame}, close frame {close_frame}", timeout=15)
        except AssertionError:
            seen = self.frames.shown(self.desktop.window_picture(window))
            raise AssertionError(f"the window shows (round, close, background) {seen}, "
                                 f"not ({round_frame}, {close_frame}, True)") from None

    def at(self, window, point):
        return window.x + point[0], window.y + point[1]
