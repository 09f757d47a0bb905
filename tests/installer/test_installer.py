"""OrvaneSetup.exe under Wine, in a fresh 64-bit prefix made here: render
endpoints are planted (the headset with a driver's own effects, the headset
unplugged, another device), the installer runs silently, twice, and its
uninstaller silently; every file and value is checked in both registry
views, and after the uninstall the endpoints export byte for byte as they
were planted, but for the effect taken off an endpoint that held it with its
backup lost. One wineserver lives through the whole run, since Wine keeps a
key's security descriptor only while its server runs."""

import os
import shutil
import subprocess
import sys
import time
import unittest

from registry import Registry, dword, multi_sz, run, sz

WINE = "/usr/lib/wine/wine"
WINE64 = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SETUP = os.environ["ORVANE_SETUP"]
GRANTS_PROBE = os.environ["ORVANE_GRANTS_PROBE"]
PREFIX = os.environ["ORVANE_TEST_PREFIX"]

HKLM = "HKEY_LOCAL_MACHINE"
RENDER = HKLM + r"\SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render"
CLSID = "{6E2B1C44-93A7-4D05-8F1E-7A3C52D9B018}"
SETTINGS = HKLM + r"\SOFTWARE\Orvane\Halvik Surround Headset\Virtualizer"
BACKUP = HKLM + r"\SOFTWARE\Orvane\Halvik Surround Headset\Endpoint backup"
UNINSTALL = HKLM + r"\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneHalvikSurroundHeadset"
RUN = HKLM + r"\Software\Microsoft\Windows\CurrentVersion\Run"
INSTDIR = r"C:\Program Files\Orvane\Halvik Surround Headset"
INSTDIR_UNIX = os.path.join(PREFIX, "drive_c", "Program Files", "Orvane", "Halvik Surround Headset")

DEVICE = "{b3f8fa53-0004-438e-9003-51a46e139bfc},2"
LOCAL = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1"
STREAM = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},5"
COMPOSITE = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},13"
MODES = "{d3993a3f-99c2-4402-b5ec-a92a0367664b},5"
DISABLE_ENHANCEMENTS = "{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5"
DEFAULT_MODE = "{C18E2F7E-933D-4965-B7D1-1EEF228D2AF3}"
DRIVER_EFFECT = "{11111111-2222-3333-4444-555555555555}"
DRIVER_EXTRA = "{66666666-7777-8888-9999-000000000000}"

HEADSET = "{a0000001-0000-4000-8000-000000000001}"
UNPLUGGED = "{a0000002-0000-4000-8000-000000000002}"
OTHER = "{a0000003-0000-4000-8000-000000000003}"
NO_FX = "{a0000004-0000-4000-8000-000000000004}"
LOST = "{a0000005-0000-4000-8000-000000000005}"

PLANTED = {
    # The headset, active, with a driver's own effects, a composite list
    # among them, and its enhancements switched off.
    rf"{RENDER}\{HEADSET}": {"DeviceState": dword(1)},
    rf"{RENDER}\{HEADSET}\Properties": {
        DEVICE: sz(r"{1}.USB\VID_1209&PID_0001&MI_00\7&1A2B3C4D&0&0000")},
    rf"{RENDER}\{HEADSET}\FxProperties": {
        STREAM: sz(DRIVER_EFFECT),
        COMPOSITE: multi_sz(DRIVER_EFFECT, DRIVER_EXTRA),
        MODES: multi_sz(DEFAULT_MODE, "{4780004E-7133-41D8-8C74-660DADD2C0EE}"),
        DISABLE_ENHANCEMENTS: dword(1),
        "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},3": sz("{22222222-2222-2222-2222-222222222222}"),
    },
    # The headset unplugged, its identity in lower case, no effects at all.
    rf"{RENDER}\{UNPLUGGED}": {"DeviceState": dword(8)},
    rf"{RENDER}\{UNPLUGGED}\Properties": {
        DEVICE: sz(r"{1}.usb\vid_1209&pid_0001&mi_00\7&99&0&0000")},
    rf"{RENDER}\{UNPLUGGED}\FxProperties": {"{e4870e26-3cc5-4cd2-ba46-ca0a9a70ed04},0": dword(7)},
    # The headset on an endpoint without FxProperties, which an administrator
    # may not create: reported and left alone.
    rf"{RENDER}\{NO_FX}": {"DeviceState": dword(4)},
    rf"{RENDER}\{NO_FX}\Properties": {DEVICE: sz(r"{1}.USB\VID_1209&PID_0001&MI_00\7&77&0&0000")},
    # The headset attached by an earlier installation whose backup is lost:
    # its effect values are ours, not the driver's.
    rf"{RENDER}\{LOST}": {"DeviceState": dword(1)},
    rf"{RENDER}\{LOST}\Properties": {DEVICE: sz(r"{1}.USB\VID_1209&PID_0001&MI_00\7&88&0&0000")},
    rf"{RENDER}\{LOST}\FxProperties": {
        LOCAL: sz(CLSID.lower()),
        STREAM: sz(CLSID),
        COMPOSITE: multi_sz(CLSID),
        MODES: multi_sz(DEFAULT_MODE),
        DISABLE_ENHANCEMENTS: dword(0),
    },
    # Another device, with effects of its own: never touched.
    rf"{RENDER}\{OTHER}": {"DeviceState": dword(1)},
    rf"{RENDER}\{OTHER}\Properties": {DEVICE: sz(r"{1}.USB\VID_046D&PID_0A44&MI_00\7&55&0&0000")},
    rf"{RENDER}\{OTHER}\FxProperties": {LOCAL: sz(DRIVER_EFFECT), STREAM: sz(DRIVER_EFFECT),
                                         DISABLE_ENHANCEMENTS: dword(0)},
}

ATTACHED = {
    LOCAL: sz(CLSID),
    STREAM: sz(CLSID),
    COMPOSITE: multi_sz(CLSID),
    MODES: multi_sz(DEFAULT_MODE),
    DISABLE_ENHANCEMENTS: dword(0),
}


def windows_to_unix(path):
    return os.path.join(PREFIX, "drive_c", *path[3:].split("\\"))


class InstallerTest(unittest.TestCase):
    """The steps depend on each other, so one test walks through them in order."""

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PREFIX, ignore_errors=True)
        cls.env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEARCH="win64",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
        cls.env.pop("DISPLAY", None)
        run([WINE64, "wineboot", "-i"], cls.env, check=True)
        subprocess.run([WINESERVER, "-w"], env=cls.env, check=True)
        cls.server = subprocess.Popen([WINESERVER, "-f", "-p"], env=cls.env)
        cls.registry = Registry(WINE64, cls.env)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([WINESERVER, "-k"], env=cls.env, check=False)
        cls.server.wait()

    def run_windows(self, *command, wine=WINE):
        return run([wine, *command], self.env)

    def install(self):
        done = self.run_windows(SETUP, "/S")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def endpoint(self, name):
        return self.registry.values(rf"{RENDER}\{name}\FxProperties")

    def check_installed(self):
        for name in ("OrvaneAPO.dll", "Tonvik.exe", "OrvaneInstallSteps.exe", "Uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(INSTDIR_UNIX, name)), name)
        # An upgrade sets the replaced OrvaneAPO.dll aside and, nothing
        # having it loaded here, deletes it at once.
        self.assertEqual([n for n in os.listdir(INSTDIR_UNIX) if n.endswith(".old")], [])
        server = self.registry.values(rf"HKEY_CLASSES_ROOT\CLSID\{CLSID}\InprocServer32")
        self.assertIsNotNone(server)
        self.assertEqual(server["@"].lower(), sz(INSTDIR + r"\OrvaneAPO.dll").lower())
        self.assertIsNotNone(self.registry.values(rf"HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects\{CLSID}"))

        for name in (HEADSET, UNPLUGGED, LOST):
            values = self.endpoint(name)
            for value, data in ATTACHED.items():
                self.assertEqual(values.get(value), data, f"{name} {value}")
        self.assertEqual(self.endpoint(HEADSET)["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},3"],
                         sz("{22222222-2222-2222-2222-222222222222}"), "a value it does not change")
        self.assertEqual(self.endpoint(OTHER), PLANTED[rf"{RENDER}\{OTHER}\FxProperties"])
        self.assertIsNone(self.endpoint(NO_FX))

        self.assertEqual(self.registry.values(RUN).get("Tonvik"), sz(f'"{INSTDIR}\\Tonvik.exe"'))
        uninstall = self.registry.values(UNINSTALL)
        self.assertEqual(uninstall["DisplayName"], sz("Orvane Halvik Surround Headset"))
        self.assertEqual(uninstall["DisplayVersion"], sz("1.0.36.0"))
        self.assertEqual(uninstall["Publisher"], sz("Orvane"))
        self.assertEqual(uninstall["UninstallString"], sz(f'"{INSTDIR}\\Uninstall.exe"'))
        self.assertEqual(uninstall["QuietUninstallString"], sz(f'"{INSTDIR}\\Uninstall.exe" /S'))
        self.assertTrue(uninstall["EstimatedSize"].startswith("dword:"))
        self.assertGreater(int(uninstall["EstimatedSize"][6:], 16), 0)
        # Nothing of ours in the other view.
        self.assertIsNone(self.registry.values(SETTINGS, view=64))
        self.assertIsNotNone(self.registry.values(SETTINGS, view=32))

    def test_install_upgrade_uninstall(self):
        self.registry.plant({key: {n: d for n, d in values.items()} for key, values in PLANTED.items()})
        planted = self.registry.export(RENDER)
        self.assertEqual(planted[rf"{RENDER}\{HEADSET}\FxProperties"], PLANTED[rf"{RENDER}\{HEADSET}\FxProperties"])

        # The first installation.
        self.install()
        self.check_installed()
        self.assertEqual(self.registry.values(SETTINGS, view=32), {"PKEY_Virtualizer_Enabled": dword(1)})
        backup = self.registry.export(BACKUP)
        self.assertEqual(sorted(k.rsplit("\\", 1)[1] for k in backup if k != BACKUP),
                         sorted([HEADSET, UNPLUGGED, LOST]))
        self.assertEqual(backup[rf"{BACKUP}\{HEADSET}"][STREAM], sz(DRIVER_EFFECT))
        self.assertEqual(backup[rf"{BACKUP}\{HEADSET}"][COMPOSITE], multi_sz(DRIVER_EFFECT, DRIVER_EXTRA))
        self.assertEqual(backup[rf"{BACKUP}\{HEADSET}"]["Absent"], multi_sz(LOCAL))
        self.assertEqual(backup[rf"{BACKUP}\{UNPLUGGED}"]["Absent"],
                         multi_sz(LOCAL, STREAM, COMPOSITE, MODES, DISABLE_ENHANCEMENTS))
        # Our own effect is never saved as the driver's: a detach removes it.
        self.assertEqual(backup[rf"{BACKUP}\{LOST}"],
                         {"Absent": multi_sz(LOCAL, STREAM, COMPOSITE), MODES: multi_sz(DEFAULT_MODE),
                          DISABLE_ENHANCEMENTS: dword(0)})

        # The backup lost once more, the Start-menu entry's run below says so
        # and saves the same again.
        self.registry.reg("delete", rf"{BACKUP}\{LOST}".replace(HKLM, "HKLM"), "/f", "/reg:64")
        self.assertNotIn(rf"{BACKUP}\{LOST}", self.registry.export(BACKUP))

        # The step the installer ran, run again as the Start-menu entry runs
        # it: the endpoint without FxProperties is named with the reason.
        steps = self.run_windows(windows_to_unix(INSTDIR + r"\OrvaneInstallSteps.exe"), "attach", "--no-restart")
        report = steps.stdout.decode()
        self.assertEqual(steps.returncode, 1, report)
        self.assertIn(f"Endpoint {NO_FX}: its effect settings cannot be opened", report)
        self.assertIn(f"Endpoint {HEADSET}: attached again; the saved originals are kept", report)
        self.assertIn(f"Endpoint {LOST}: attached; it held this effect already, without saved originals", report)
        self.assertEqual(self.registry.export(BACKUP), backup)

        # The settings key grants Users and Local Service read and write.
        probe = self.run_windows(GRANTS_PROBE)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        grants = probe.stdout.decode().split("\n")
        for sid in ("S-1-5-32-545", "S-1-5-19"):
            self.assertIn(f"{sid} 0x2001f", [g.strip() for g in grants], grants)

        # The listener switches off; a second run (upgrade or repair) keeps
        # that, and keeps the originals it saved the first time.
        self.registry.reg("add", SETTINGS.replace("HKEY_LOCAL_MACHINE", "HKLM"), "/v", "PKEY_Virtualizer_Enabled",
                          "/t", "REG_DWORD", "/d", "0", "/f", "/reg:32")
        self.install()
        self.check_installed()
        self.assertEqual(self.registry.export(BACKUP), backup)
        self.assertEqual(self.registry.values(SETTINGS, view=32), {"PKEY_Virtualizer_Enabled": dword(0)})

        # The silent uninstaller copies itself away and returns at once; it
        # is done when its folder is gone.
        done = self.run_windows(windows_to_unix(INSTDIR + r"\Uninstall.exe"), "/S")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for _ in range(1200):
            if not os.path.exists(INSTDIR_UNIX):
                break
            time.sleep(0.1)
        self.assertFalse(os.path.exists(INSTDIR_UNIX), os.listdir(INSTDIR_UNIX) if os.path.exists(INSTDIR_UNIX) else "")
        for _ in range(100):
            if self.registry.values(UNINSTALL) is None:
                break
            time.sleep(0.1)

        # Every endpoint as planted, but for the effect taken off the one
        # whose backup was lost.
        expected = {key: dict(values) for key, values in planted.items()}
        for value in (LOCAL, STREAM, COMPOSITE):
            del expected[rf"{RENDER}\{LOST}\FxProperties"][value]
        self.assertEqual(self.registry.export(RENDER), expected)
        self.assertEqual(self.registry.export(BACKUP), {})
        self.assertIsNone(self.registry.values(HKLM + r"\SOFTWARE\Orvane", view=64))
        self.assertIsNone(self.registry.values(rf"HKEY_CLASSES_ROOT\CLSID\{CLSID}"))
        self.assertIsNone(self.registry.values(rf"HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects\{CLSID}"))
        self.assertNotIn("Tonvik", self.registry.values(RUN) or {})
        self.assertIsNone(self.registry.values(UNINSTALL))
        self.assertFalse(os.path.exists(os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows",
                                                     "Start Menu", "Programs", "Orvane Halvik Surround Headset")))
        # Silent mode keeps the listener's settings.
        self.assertEqual(self.registry.values(SETTINGS, view=32), {"PKEY_Virtualizer_Enabled": dword(0)})


if __name__ == "__main__":
    unittest.main()
