"""The texts follow the user's display language, which Wine takes from the
locale environment of the process."""

import unittest

from tonvik_gui import HEADSET_ID, PROGRAM, TRAY_SELECT, TonvikTestCase


def language_test(language, title, caption, message):
    class LanguageTest(TonvikTestCase):
        def test_window_title_and_warning(self):
            self.start_tonvik()
            self.tray(TRAY_SELECT)
            self.desktop.find_window(title, PROGRAM)
            self.probe_ok("close", title)
            self.wait_window_closed()

            self.plug(f"unplugged {HEADSET_ID}")
            self.tray(TRAY_SELECT)
            self.desktop.find_window(caption, PROGRAM)
            self.assertEqual(self.probe_ok("texts", caption).splitlines(), [caption, "OK", message])
            self.probe_ok("close", caption)
            self.wait_window_closed()

    LanguageTest.language = language
    LanguageTest.__name__ = LanguageTest.__qualname__ = f"LanguageTest_{language.split('.')[0]}"
    return LanguageTest


FrenchCanada = language_test("fr_CA.UTF-8", "Orvane Configuration", "Erreur",
                             "Connectez casque USB de Orvane s'il vous plaît")
Dutch = language_test("nl_NL.UTF-8", "Orvane Configuratie", "Fout", "Sluit de Orvane USB-headset aan")
German = language_test("de_DE.UTF-8", "Orvane Konfiguration", "Fehler",
                       "Bitte schließen Sie das Orvane USB-Headset an")
Japanese = language_test("ja_JP.UTF-8", "Orvane Configuration", "Error", "Please connect Orvane USB Headset")

if __name__ == "__main__":
    unittest.main()
