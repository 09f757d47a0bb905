"""The installer's pages as a person meets them, on a virtual X screen: the
welcome, the licence, the install folder and the finish page with its two
checkboxes, walked through with the keyboard (Return takes the default
button of each page). The pictures go to the build tree; docs/ shows them,
and a test fails when docs/ differs."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.environ["ORVANE_SUPPORT"])

from pictures import Picture, read_png  # noqa: E402
from wine_desktop import WineDesktop  # noqa: E402

SETUP = os.environ["ORVANE_SETUP"]
RUNNER = os.environ["ORVANE_WINE_RUNNER"]
PREFIX = os.environ["ORVANE_PAGES_PREFIX"]
SCREENSHOTS = os.environ["ORVANE_SCREENSHOTS"]
DOCS = os.environ["ORVANE_DOCS"]
TITLE = "Orvane Halvik Surround Headset Setup"
PROGRAM = "orvanesetup.exe"  # the X class of the installer's windows
# A point of the welcome and finish pages' side picture.
SIDEBAR = (20, 150)
PAGES = ["installer-welcome.png", "installer-licence.png", "installer-folder.png", "installer-finish.png"]
# Rows that tell the build's size and the disk's free space (the folder
# page's "Space required" and "Space available"), left out of the comparison.
VARYING_ROWS = {"installer-folder.png": (258, 292)}


def comparable(picture, name):
    top, bottom = VARYING_ROWS.get(name, (0, 0))
    return Picture(picture.width, picture.height - (bottom - top), picture.pixels[:top] + picture.pixels[bottom:])


class InstallerPagesTest(unittest.TestCase):
    def test_pages_are_those_of_the_documentation(self):
        shutil.rmtree(PREFIX, ignore_errors=True)
        os.makedirs(SCREENSHOTS, exist_ok=True)
        with WineDesktop(RUNNER, "/usr/lib/wine/wine", PREFIX) as desktop:
            # A caret that never blinks, so that pictures of an edit field
            # do not depend on when they are taken.
            code, _ = desktop.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "CursorBlinkRate", "/t", "REG_SZ",
                                  "/d", "-1", "/f")
            self.assertEqual(code, 0)
            desktop.start(SETUP)
            window = desktop.find_window(TITLE, timeout=120)
            previous = None
            for name in PAGES[:-1]:
                picture = self.settled_picture(desktop, window, previous)
                picture.write_png(os.path.join(SCREENSHOTS, name))
                previous = picture
                desktop.key("Return")
            # No headset was ever plugged into this prefix: the installer
            # says when the effect will be attached, in a box of its own.
            desktop.wait_for(lambda: len(desktop.visible_windows(program=PROGRAM)) > 1, "the box about the headset")
            desktop.key("Return")
            welcome = read_png(os.path.join(SCREENSHOTS, PAGES[0]))
            finish = self.settled_picture(
                desktop, window, previous,
                lambda picture: len(desktop.visible_windows(program=PROGRAM)) == 1 and
                picture.pixel(*SIDEBAR) == welcome.pixel(*SIDEBAR))
            finish.write_png(os.path.join(SCREENSHOTS, PAGES[-1]))
        for name in PAGES:
            with self.subTest(name):
                shot = comparable(read_png(os.path.join(SCREENSHOTS, name)), name)
                documented = comparable(read_png(os.path.join(DOCS, name)), name)
                self.assertEqual(shot.differences(documented), 0,
                                 f"docs/{name} is out of date: copy it from {SCREENSHOTS}")

    @staticmethod
    def settled_picture(desktop, window, previous, wanted=lambda picture: True):
        """The window once it shows a new page (one that `wanted`) that stays
        the same between two looks."""
        last = [None]

        def settled():
            picture = desktop.window_picture(window)
            stable = last[0] is not None and picture.differences(last[0]) == 0
            last[0] = picture
            new = previous is None or picture.differences(previous) > 0
            return picture if stable and new and wanted(picture) else None

        return desktop.wait_for(settled, "the next page", timeout=120)


if __name__ == "__main__":
    unittest.main()
