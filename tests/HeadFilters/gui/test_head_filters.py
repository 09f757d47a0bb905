"""OrvaneHeadFilters.exe as a listener meets it: its window on a virtual X
screen, its buttons pressed by their keys, the common file dialog filled in
by typing, and what it leaves in the registry and the machine's folder."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.environ["ORVANE_TEST_SUPPORT"])

from wine_desktop import WineDesktop  # noqa: E402

PROGRAM = os.environ["HEAD_FILTERS_EXE"]
CORPUS = os.environ["FILTER_FILE_CORPUS"]
RUNNER, WINE, PREFIX = os.environ["ORVANE_WINE_RUNNER"], os.environ["ORVANE_WINE"], os.environ["ORVANE_WINEPREFIX"]

TITLE = "Orvane Head Filters"
KEY = r"HKLM\SOFTWARE\Orvane\Halvik Surround Headset\Virtualizer"
VALUE = "PKEY_Virtualizer_FilterFile"
INSTALLED = os.path.join(PREFIX, "drive_c", "ProgramData", "Orvane", "Halvik Surround Headset", "listener.orvf")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class HeadFiltersWindow(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="head-filters-")
        self.desktop = WineDesktop(RUNNER, WINE, PREFIX).__enter__()
        code, _ = self.desktop.run("reg", "add", KEY, "/f", "/reg:32")
        self.assertEqual(code, 0)
        self.desktop.run("reg", "delete", KEY, "/v", VALUE, "/f", "/reg:32")
        if os.path.exists(INSTALLED):
            os.remove(INSTALLED)

    def tearDown(self):
        self.desktop.run("reg", "delete", KEY, "/v", VALUE, "/f", "/reg:32")
        self.desktop.__exit__(None, None, None)
        shutil.rmtree(self.folder)

    def stored(self):
        """The value as the effect would read it, or None."""
        code, text = self.desktop.run("reg", "query", KEY, "/v", VALUE, "/reg:32")
        if code != 0:
            return None
        line = next((l for l in text.splitlines() if VALUE in l), "")
        return line.split("REG_SZ", 1)[1].strip() if "REG_SZ" in line else None

    def choose(self, path):
        """Opens the file dialog with the window's key and types `path`."""
        self.desktop.key("alt+o")
        self.desktop.find_window("Open a filter file")
        self.desktop.xdotool("type", "--delay", "20", windows_path(path))
        self.desktop.key("Return")
        self.desktop.wait_gone("Open a filter file")

    def test_a_chosen_filter_file_is_installed_and_named_and_the_builtin_button_removes_it(self):
        chosen = os.path.join(self.folder, "mine.orvf")
        shutil.copy(os.path.join(CORPUS, "valid-builtin.orvf"), chosen)
        self.desktop.start(PROGRAM)
        self.desktop.find_window(TITLE)

        self.choose(chosen)
        self.desktop.wait_for(lambda: self.stored() is not None, "the value to be stored")
        self.assertTrue(self.stored().endswith(r"\Orvane\Halvik Surround Headset\listener.orvf"), self.stored())
        with open(INSTALLED, "rb") as installed, open(chosen, "rb") as original:
            self.assertEqual(installed.read(), original.read())

        self.desktop.key("alt+u")
        self.desktop.wait_for(lambda: self.stored() is None, "the value to be removed")

    def test_a_sofa_file_or_a_damaged_one_stores_nothing(self):
        sofa = os.path.join(self.folder, "head.sofa")
        with open(sofa, "wb") as f:
            f.write(b"\x89HDF\r\n\x1a\n" + bytes(100))
        damaged = os.path.join(self.folder, "damaged.orvf")
        shutil.copy(os.path.join(CORPUS, "damaged-checksum.orvf"), damaged)
        self.desktop.start(PROGRAM)
        self.desktop.find_window(TITLE)
        for path in (sofa, damaged):
            with self.subTest(path=path):
                self.choose(path)
                self.desktop.find_window(TITLE)
                self.assertIsNone(self.stored())
                self.assertFalse(os.path.exists(INSTALLED))


if __name__ == "__main__":
    unittest.main()
