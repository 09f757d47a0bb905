"""The tray program's shell: one instance, the show signal and "-show", the
tray notifications and menu, the debug mode word, the shell's restart."""

import unittest

from tonvik_gui import (HEADSET_ID, PROGRAM, TITLE, TONVIK, TRAY_RIGHT_BUTTON_DOWN, TRAY_SELECT,
                        TonvikTestCase)


class ShellTest(TonvikTestCase):
    def test_a_second_start_opens_the_first_instances_window_and_ends_without_touching_the_registry(self):
        first = self.start_tonvik()
        self.assertEqual(self.desktop.visible_windows(TITLE, PROGRAM), [])
        for args in [["-show"], []]:
            with self.subTest(args=args):
                self.probe_ok("set", "PKEY_DebugMode_Settings", "0x1B")
                code, _ = self.desktop.run(TONVIK, *args)
                self.assertEqual(code, 0)
                self.desktop.find_window(TITLE, PROGRAM)
                self.assertEqual(self.stored("PKEY_DebugMode_Settings"), "dword 27")
                # Another start while the window is open brings it forward:
                # still one window.
                self.assertEqual(self.desktop.run(TONVIK, *args)[0], 0)
                self.desktop.wait_for(lambda: self.fake_count("Enumerations") >= 1, "the window's search")
                self.assertEqual(len(self.desktop.visible_windows(TITLE, PROGRAM)), 1)
                self.probe_ok("close", TITLE)
                self.wait_window_closed()
        self.assertIsNone(first.poll())

    def test_show_in_any_case_opens_the_window_quietly(self):
        for arg in ["-show", "-SHOW", "-Showing"]:
            with self.subTest(arg=arg):
                self.start_tonvik(arg)
                self.desktop.find_window(TITLE, PROGRAM)
                self.tearDown()
                self.setUp()
                # Without the headset: no window and no warning.
                self.plug()
                self.start_tonvik(arg)
                self.desktop.wait_for(lambda: self.fake_count("Enumerations") > 0, "the headset search")
                self.desktop.wait_for(lambda: self.fake_count("Registrations") == 0, "the window to close")
                self.assertEqual(self.desktop.visible_windows(program=PROGRAM), [])
                self.tearDown()
                self.setUp()

    def test_other_arguments_open_nothing(self):
        self.start_tonvik("/show")
        self.tray(0x201)  # a notification the program does not act on
        self.probe_ok("set", "PKEY_Virtualizer_Enabled", "1")
        self.tray(TRAY_SELECT)  # handled after both
        self.desktop.find_window(TITLE, PROGRAM)
        self.assertEqual(self.fake_count("Enumerations"), 1, "only the tray selection opened the window")

    def test_selecting_the_icon_opens_one_window_and_brings_it_forward(self):
        self.open_window()
        self.tray(TRAY_SELECT)
        self.tray(TRAY_SELECT)
        self.probe_ok("command", TITLE, "1000")  # handled after both selections
        self.desktop.find_window("Debug options", PROGRAM)
        self.assertEqual(len(self.desktop.visible_windows(TITLE, PROGRAM)), 1)
        self.assertEqual(self.fake_count("Enumerations"), 1)

    def test_selecting_the_icon_while_the_window_is_open_brings_it_to_the_foreground(self):
        self.open_window()
        self.desktop.wait_for(lambda: self.probe("foreground") == (0, TITLE + "\n"), "the window in the foreground")
        self.probe_ok("take-foreground")
        self.assertEqual(self.probe_ok("foreground"), "Tonvik probe\n")
        self.tray(TRAY_SELECT)
        self.desktop.wait_for(lambda: self.probe("foreground") == (0, TITLE + "\n"), "the window to come forward")
        self.assertEqual(len(self.desktop.visible_windows(TITLE, PROGRAM)), 1)

    def test_selecting_the_icon_without_the_headset_warns(self):
        self.plug(f"disabled {HEADSET_ID}")
        self.start_tonvik()
        self.tray(TRAY_SELECT)
        self.desktop.find_window("Error", PROGRAM)
        self.assertEqual(self.probe_ok("texts", "Error").splitlines(),
                         ["Error", "OK", "Please connect Orvane USB Headset"])
        self.probe_ok("close", "Error")
        self.wait_window_closed()
        self.assertEqual(self.desktop.visible_windows(program=PROGRAM), [])

    def test_selecting_the_icon_or_starting_again_brings_the_warning_forward(self):
        # The window is open but not yet shown while its warning waits for
        # the user; it is the warning that must come forward.
        self.plug(f"disabled {HEADSET_ID}")
        self.start_tonvik()
        self.tray(TRAY_SELECT)
        self.desktop.find_window("Error", PROGRAM)
        for how in ["tray", "second start"]:
            with self.subTest(how):
                self.probe_ok("take-foreground")
                if how == "tray":
                    self.tray(TRAY_SELECT)
                else:
                    self.assertEqual(self.desktop.run(TONVIK)[0], 0)
                self.desktop.wait_for(lambda: self.probe("foreground") == (0, "Error\n"), "the warning to come forward")
        self.assertEqual(self.probe_ok("count", "Error"), "1\n")
        self.probe_ok("close", "Error")
        self.wait_window_closed()

    def choose_close_from_the_menu(self):
        self.desktop.move(600, 500)
        self.tray(TRAY_RIGHT_BUTTON_DOWN)
        menu = self.desktop.find_window("", PROGRAM)
        self.assertEqual((menu.x, menu.y), (600, 500), "the menu opens at the pointer")
        self.desktop.click(menu.x + menu.width // 2, menu.y + menu.height // 2)

    def test_close_from_the_menu_ends_the_program(self):
        for window_open in [False, True]:
            with self.subTest(window_open=window_open):
                program = self.start_tonvik()
                if window_open:
                    self.tray(TRAY_SELECT)
                    self.desktop.find_window(TITLE, PROGRAM)
                self.choose_close_from_the_menu()
                self.assertEqual(self.desktop.wait_exit(program), 0)
                self.assertEqual(self.probe("hidden")[0], 1)
                self.assertEqual(self.fake_count("Registrations"), 0, "the monitor left the enumerator")
                self.tearDown()
                self.setUp()

    def test_a_debug_mode_word_left_in_the_registry_is_gone_after_start(self):
        self.probe_ok("set", "PKEY_DebugMode_Settings", "0x1B")
        self.start_tonvik()
        self.desktop.wait_for(lambda: self.stored("PKEY_DebugMode_Settings") == "absent", "the word to go")

    def test_the_icon_comes_back_when_the_shell_restarts(self):
        self.start_tonvik()
        self.assertEqual(self.probe_ok("icon-exists").strip(), "yes")
        self.probe_ok("icon-delete")  # what the shell's end does to every icon
        self.assertEqual(self.probe_ok("icon-exists").strip(), "no")
        self.probe_ok("taskbar-created")
        self.desktop.wait_for(lambda: self.probe_ok("icon-exists").strip() == "yes", "the icon to come back")
        self.tray(TRAY_SELECT)
        self.desktop.find_window(TITLE, PROGRAM)


if __name__ == "__main__":
    unittest.main()
