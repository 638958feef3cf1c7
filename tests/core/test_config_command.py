"""The settings of a headless profile from the command line: config set stores a value of every
kind that config get and list read back, refuses unknown keys and values of the wrong kind with
exit 2 and one line naming them, changes nothing then, and refuses while a Nivostat runs on the
profile."""

import configparser
import os
import subprocess
import sys
import tempfile
import shutil
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from nivo_resources import OFFLINE, resources_without_decoders  # noqa: E402

EXE = os.environ["NIVO_EXECUTABLE"]


class ConfigCommandTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="nivo-config-")
        self.resources, _ = resources_without_decoders(self.work)
        self.profile = os.path.join(self.work, "profile")
        self.conf = os.path.join(self.profile, "config", "Nivostat", "Nivostat.conf")
        self.env = dict(os.environ, LC_ALL="C.UTF-8")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("DISPLAY", None)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def nivostat(self, *args):
        return subprocess.run([EXE, "--profile", self.profile, "--resources", self.resources]
                              + list(args), env=self.env, capture_output=True, text=True,
                              timeout=120)

    def stored(self):
        config = configparser.ConfigParser(interpolation=None)
        config.optionxform = str
        config.read(self.conf)
        return dict(config["General"]) if "General" in config else {}

    def file_bytes(self):
        if not os.path.exists(self.conf):
            return None
        with open(self.conf, "rb") as f:
            return f.read()

    def listing(self):
        result = self.nivostat("config", "list")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {}
        for line in result.stdout.splitlines():
            key, _, rest = line.partition("=")
            value, _, mark = rest.partition("\t")
            rows[key] = (value, mark == "(default)")
        return rows

    def test_set_round_trips_every_kind(self):
        for key, typed, shown, in_file in (
                ("kicker", "yes", "YES", "YES"),                       # bool
                ("SpeechTime", "0", "NO", "NO"),                        # bool as a number
                ("pressureUnitsMenu", "2", "2", "2"),                   # index
                ("dockUpdateTime", "2.5", "2.5", "2.5"),                # float
                ("docsVersion", "2", "2", "2"),                         # number
                ("wpTitleText", "My station", "My station", "My station"),  # string
                ("Email1", "me@example.org", "me@example.org", "me@example.org"),
                ("mailTransport", "Sendmail", "sendmail", "sendmail")):
            with self.subTest(key=key):
                result = self.nivostat("config", "set", key, typed)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.stored()[key], in_file)
                got = self.nivostat("config", "get", key)
                self.assertEqual(got.returncode, 0, got.stderr)
                self.assertEqual(got.stdout, shown + "\n")
        rows = self.listing()
        self.assertEqual(rows["kicker"], ("YES", False))
        self.assertEqual(rows["dockUpdateTime"], ("2.5", False))
        # Untouched keys show their defaults, marked as such.
        self.assertEqual(rows["Scale"], ("1", True))
        self.assertEqual(rows["winddirectionUnitsMenu"], ("1", True))
        self.assertEqual(rows["Location1"], ("GLASGOW, United Kingdom", True))
        self.assertEqual(rows["logWinOpen"], ("YES", True))
        self.assertNotIn("windowPositions1", rows)
        # No secret in the settings: nothing that looks like a password is listed.
        self.assertFalse([k for k in rows if "password" in k.lower()])

    def test_refusals_change_nothing(self):
        self.assertEqual(self.nivostat("config", "set", "Scale", "7").returncode, 0)
        before = self.file_bytes()
        for args, message in (
                (["config", "set", "Scael", "7"], "unknown setting 'Scael'"),
                (["config", "get", "nothing"], "unknown setting 'nothing'"),
                (["config", "set", "Scale", "seven"], "'seven' is not a value of Scale"),
                (["config", "set", "Scale", "7.5"], "'7.5' is not a value of Scale"),
                (["config", "set", "pressureUnitsMenu", "9"], "is out of range"),
                (["config", "set", "kicker", "maybe"], "'maybe' is not a value of kicker"),
                (["config", "set", "graphLineWidth", "thick"], "not a value of graphLineWidth"),
                (["config", "set", "Email1", "a@example.org,b@example.org"], "one e-mail"),
                (["config", "set", "Email1", "a@example.org\nBcc: b@example.org"], "one e-mail"),
                (["config", "set", "SMSTelNumber", "call me"], "telephone number"),
                (["config", "set", "updateURL", "file:///etc/passwd"], "must begin with https://"),
                (["config", "set", "windowPositions1", "x"], "cannot be typed"),
                (["config", "set", "Scale"], "needs list, get KEY or set KEY VALUE"),
                (["config"], "needs list, get KEY or set KEY VALUE")):
            with self.subTest(args=args):
                result = self.nivostat(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("nivostat config: "), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(self.file_bytes(), before)
        self.assertEqual(self.stored()["Scale"], "7")

    def test_refused_while_a_nivostat_runs_on_the_profile(self):
        running = subprocess.Popen(
            [EXE, "--headless", *OFFLINE, "--profile", self.profile, "--resources", self.resources,
             "--set", "Location1InUse=NO", "--set", "Location2InUse=NO",
             "--set", "Location3InUse=NO"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            lock = os.path.join(self.profile, "data", "Nivostat", "nivostat.lock")
            for _ in range(300):
                if os.path.exists(lock):
                    break
                time.sleep(0.1)
            self.assertTrue(os.path.exists(lock))
            refused = self.nivostat("config", "set", "Scale", "14")
            self.assertEqual(refused.returncode, 1)
            self.assertIn("another Nivostat is already running", refused.stderr)
            self.assertEqual(len(refused.stderr.splitlines()), 1, refused.stderr)
            self.assertNotIn("Scale", self.stored())
            # Reading needs no lock.
            self.assertEqual(self.nivostat("config", "get", "Scale").returncode, 0)
        finally:
            running.terminate()
            running.wait(timeout=60)
        self.assertEqual(self.nivostat("config", "set", "Scale", "14").returncode, 0)
        self.assertEqual(self.stored()["Scale"], "14")


if __name__ == "__main__":
    unittest.main()
