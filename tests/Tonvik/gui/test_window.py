"""The configuration window under real pointer events: hit areas, hover
frames, the toggle and its registry value, dragging, closing, the keys, and
the headset coming and going."""

import os
import unittest

from tonvik_gui import (BACKGROUND_POINT, CLOSE_POINT, DISC_CENTRE, DOCS, HEADSET, HEADSET_ID, PROGRAM, TITLE,
                        TonvikTestCase, read_png)


class WindowTest(TonvikTestCase):
    def open_quietly(self):
        self.desktop.move(0, 0)  # the pointer starts away from the window
        self.start_tonvik("-show")
        return self.desktop.find_window(TITLE, PROGRAM)

    def test_window_shows_the_artwork_at_the_size_of_the_background(self):
        window = self.open_quietly()
        self.assertEqual((window.width, window.height), (326, 224))
        self.wait_frames(window, 0)

    def test_screenshots_of_the_window_off_and_on_are_those_of_the_documentation(self):
        folder = os.environ["TONVIK_SCREENSHOTS"]
        os.makedirs(folder, exist_ok=True)
        window = self.open_quietly()
        for name, round_frame in [("tonvik-off.png", 0), ("tonvik-on.png", 2)]:
            with self.subTest(name):
                self.wait_frames(window, round_frame)
                picture = self.desktop.window_picture(window)
                picture.write_png(os.path.join(folder, name))
                documented = read_png(os.path.join(DOCS, name))
                self.assertEqual(picture.differences(documented), 0,
                                 f"docs/{name} is out of date: copy it from {folder}")
                self.desktop.click(*self.at(window, DISC_CENTRE))
                self.desktop.wait_for(lambda: self.stored() != "absent", "the click to be handled")
                self.desktop.move(0, 0)

    def test_clicks_inside_the_disc_toggle_and_write_the_registry(self):
        window = self.open_quietly()
        expected = ["dword 1", "dword 0"]
        for point in [DISC_CENTRE, (164, 168), DISC_CENTRE, (164, 168)]:
            with self.subTest(point=point):
                self.desktop.click(*self.at(window, point))
                value = expected[0]
                self.desktop.wait_for(lambda: self.stored() == value, f"the switch to be stored as {value}")
                self.wait_frames(window, 3 if value == "dword 1" else 1)
                expected.reverse()

    def test_a_press_on_the_rim_drags_and_toggles_nothing(self):
        window = self.open_quietly()
        rim = self.at(window, (164, 169))
        self.desktop.press(*rim)
        self.desktop.release(*rim)
        # The next event is handled after the release: once the hover frame
        # shows, the release has been handled too.
        self.desktop.move(*self.at(window, DISC_CENTRE))
        self.wait_frames(window, 1)
        self.assertEqual(self.stored(), "absent")
        self.assertEqual(self.desktop.geometry(window.id), window)

    def test_dragging_by_the_background_moves_the_window_by_the_pointer_distance(self):
        window = self.open_quietly()
        start = self.at(window, BACKGROUND_POINT)
        self.desktop.press(*start)
        for step in range(1, 5):
            self.desktop.move(start[0] + 15 * step, start[1] + 10 * step)
        self.desktop.release(start[0] + 60, start[1] + 40)
        moved = self.desktop.wait_for(
            lambda: (lambda now: now if (now.x, now.y) == (window.x + 60, window.y + 40) else None)(
                self.desktop.geometry(window.id)), "the window to follow the pointer")
        self.assertEqual((moved.width, moved.height), (326, 224))
        self.wait_frames(moved, 0)
        self.assertEqual(self.stored(), "absent")  # the release was outside the disc

    def test_hover_frames_follow_the_pointer_over_the_disc_and_the_close_button(self):
        for stored, idle, hovered in [(None, 0, 1), ("7", 2, 3)]:
            with self.subTest(stored=stored):
                if stored is not None:
                    self.probe_ok("set", "PKEY_Virtualizer_Enabled", stored)
                window = self.open_quietly()
                self.wait_frames(window, idle)
                self.desktop.move(*self.at(window, DISC_CENTRE))
                self.wait_frames(window, hovered)
                self.desktop.move(*self.at(window, (164, 169)))
                self.wait_frames(window, idle)
                self.desktop.move(*self.at(window, CLOSE_POINT))
                self.wait_frames(window, idle, 1)
                self.desktop.move(*self.at(window, BACKGROUND_POINT))
                self.wait_frames(window, idle, 0)
                # Straight from the disc out of the window: no frame stays lit.
                self.desktop.move(*self.at(window, DISC_CENTRE))
                self.wait_frames(window, hovered)
                self.desktop.move(0, 0)
                self.wait_frames(window, idle)
                self.tearDown()
                self.setUp()

    def test_a_stored_7_shows_on_and_a_click_writes_0(self):
        self.probe_ok("set", "PKEY_Virtualizer_Enabled", "7")
        window = self.open_quietly()
        self.wait_frames(window, 2)
        self.desktop.click(*self.at(window, DISC_CENTRE))
        self.desktop.wait_for(lambda: self.stored() == "dword 0", "the switch to be stored as 0")
        self.wait_frames(window, 1)

    def test_the_toggle_follows_the_stored_value_not_the_picture(self):
        window = self.open_quietly()
        self.probe_ok("set", "PKEY_Virtualizer_Enabled", "1")  # another writer, after the window opened
        self.wait_frames(window, 0)
        self.desktop.click(*self.at(window, DISC_CENTRE))
        self.desktop.wait_for(lambda: self.stored() == "dword 0", "the opposite of the stored value")
        self.wait_frames(window, 1)

    def test_without_the_settings_key_the_picture_switches_and_nothing_is_written(self):
        self.probe_ok("key-delete")
        window = self.open_quietly()
        self.desktop.click(*self.at(window, DISC_CENTRE))
        self.wait_frames(window, 3)
        self.assertEqual(self.stored(), "absent")

    def test_press_and_release_on_the_close_button_closes_the_window(self):
        window = self.open_quietly()
        self.desktop.click(*self.at(window, CLOSE_POINT))
        self.wait_window_closed()
        self.assertEqual(self.probe("hidden")[0], 0, "the program keeps running in the tray")
        self.assertEqual(self.stored(), "absent")

    def test_enter_and_escape_are_ignored_and_ctrl_shift_d_opens_the_service_dialog(self):
        window = self.open_quietly()
        self.desktop.click(*self.at(window, BACKGROUND_POINT))  # gives the window the keyboard
        self.desktop.key("Return")
        self.desktop.key("Escape")
        self.desktop.key("ctrl+shift+d")
        # Keys are handled in order: once the dialog is up, Enter and Escape
        # have been handled.
        self.desktop.find_window("Debug options", PROGRAM)
        self.assertTrue(self.desktop.visible_windows(TITLE, PROGRAM))
        self.probe_ok("close", "Debug options")
        self.desktop.wait_gone("Debug options", PROGRAM)
        self.desktop.key("d")  # alone it does nothing
        self.desktop.key("ctrl+shift+d")
        self.desktop.find_window("Debug options", PROGRAM)
        self.probe_ok("close", "Debug options")

    def test_control_1000s_command_opens_the_service_dialog(self):
        self.open_quietly()
        self.probe_ok("command", TITLE, "1000")
        self.desktop.find_window("Debug options", PROGRAM)
        self.probe_ok("close", "Debug options")
        self.desktop.wait_gone("Debug options", PROGRAM)
        # Its owner comes back to the front once the dialog is gone; on a busy
        # machine that can take a moment, so the window is waited for.
        self.desktop.find_window(TITLE, PROGRAM)

    def test_a_second_command_brings_the_open_service_dialog_forward_and_opens_no_other(self):
        # Two dialogs would each write their own copy of the settings words
        # over the other's changes.
        self.open_quietly()
        self.probe_ok("command", TITLE, "1000")
        self.desktop.find_window("Debug options", PROGRAM)
        self.probe_ok("take-foreground")
        self.probe_ok("command", TITLE, "1000")
        self.desktop.wait_for(lambda: self.probe("foreground") == (0, "Debug options\n"),
                              "the service dialog to come forward")
        self.assertEqual(self.probe_ok("count", "Debug options"), "1\n")
        self.probe_ok("close", "Debug options")
        self.desktop.wait_gone("Debug options", PROGRAM)
        self.desktop.find_window(TITLE, PROGRAM)

    def test_unplugging_closes_the_window_without_a_message(self):
        self.open_quietly()
        self.plug(f"unplugged {HEADSET_ID}")
        self.probe_ok("state-changed")
        self.wait_window_closed()
        self.assertEqual(self.desktop.visible_windows(program=PROGRAM), [])
        self.assertEqual(self.probe("hidden")[0], 0)

    def test_a_change_of_another_device_leaves_the_window_open(self):
        self.open_quietly()
        self.plug(f"active {HEADSET_ID}", "unplugged USB\\VID_046D&PID_0A44&MI_00\\1")
        searches = self.fake_count("Enumerations")
        self.probe_ok("state-changed")
        self.desktop.wait_for(lambda: self.fake_count("Enumerations") >= searches + 2, "the window to search again")
        self.assertTrue(self.desktop.visible_windows(TITLE, PROGRAM))
        self.assertEqual(self.fake_count("Registrations"), 1)

    def test_which_endpoints_count_as_the_headset(self):
        vendor = HEADSET[:12]  # USB\VID_vvvv
        other_product = vendor + "&PID_" + ("0002" if HEADSET[17:21] != "0002" else "0003") + "&MI_00\\1"
        cases = [
            ("the headset", [f"active {HEADSET_ID}"], True),
            ("written in lower case", [f"active {HEADSET_ID.lower()}"], True),
            ("behind another endpoint", ["active HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256\\1", f"active {HEADSET_ID}"],
             True),
            ("another product of the vendor", [f"active {other_product}"], False),
            ("no instance id", ["active -"], False),
            ("endpoint disabled", [f"disabled {HEADSET_ID}"], False),
            ("no endpoint", [], False),
        ]
        for what, endpoints, present in cases:
            with self.subTest(what):
                self.plug(*endpoints)
                self.start_tonvik("-show")
                if present:
                    self.desktop.find_window(TITLE, PROGRAM)
                else:
                    # Quiet: the window closes at once and shows nothing.
                    self.desktop.wait_for(lambda: self.fake_count("Enumerations") > 0, "the headset search")
                    self.desktop.wait_for(lambda: self.fake_count("Registrations") == 0, "the window to close")
                    self.assertEqual(self.desktop.visible_windows(program=PROGRAM), [])
                self.tearDown()
                self.setUp()


if __name__ == "__main__":
    unittest.main()
