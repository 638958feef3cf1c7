"""Whole headless runs against files the program did not write or must not write: a month file
with values of the wrong type, an unreadable journal, and an installation's resource folder. What the program cannot use is kept aside and said so;
the installation is never written to."""

import hashlib
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE  # noqa: E402

SIMULATED = ["--set", "Location1decoderName=Simulated station", "--set", "Location1_URL=x",
             "--set", "Location1decoderName2=", "--set", "Location1decoderName3=",
             "--set", "Location2InUse=NO", "--set", "Location3InUse=NO"]


def snapshot(folder):
    """Every file under folder with the digest of its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return files


class FilesLeftAlone(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.profile = os.path.join(self.work, "profile")
        self.place = os.path.join(self.profile, "data", "Nivostat", "NivoData", "Location1")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def run_program(self, clock, executable=None, resources=True, settings=()):
        env = dict(os.environ)
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "NIVO_SIMULATED_TIME"):
            env.pop(variable, None)
        env["TZ"] = "UTC"
        command = [executable or os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE,
                   "--profile", self.profile, "--cycles", "1", "--clock", clock, *SIMULATED]
        if resources:
            command += ["--resources", os.environ["NIVO_RESOURCES_DIR"]]
        for setting in settings:
            command += ["--set", setting]
        run = subprocess.run(command, env=env, capture_output=True, timeout=240)
        stderr = run.stderr.decode("utf-8", "replace")
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        return stderr

    def test_a_month_with_values_of_the_wrong_type_is_kept_aside(self):
        self.run_program("2026-03-01T00:00:00")
        path = os.path.join(self.place, "2026", "3_Nivo_Data.xml")
        with open(path, "rb") as f:
            month = plistlib.load(f)
        self.assertEqual(month["sampleArray"][0]["validation"], 4)
        month["sampleArray"][0]["validation"] = "4"
        month["sampleArray"][0]["temperature_C"] = "warm"
        written = plistlib.dumps(month)
        with open(path, "wb") as f:
            f.write(written)

        stderr = self.run_program("2026-03-01T00:15:00")
        self.assertIn("holds a value of the wrong type", stderr)
        kept = [name for name in os.listdir(os.path.dirname(path))
                if name.startswith("3_Nivo_Data.xml.corrupt-")]
        self.assertEqual(len(kept), 1, os.listdir(os.path.dirname(path)))
        with open(os.path.join(os.path.dirname(path), kept[0]), "rb") as f:
            self.assertEqual(f.read(), written)
        with open(path, "rb") as f:
            samples = plistlib.load(f)["sampleArray"]
        self.assertEqual(samples[1]["validation"], 4)
        # Nothing of the kept file comes back as a made-up slot.
        self.assertNotEqual(samples[0].get("validation"), 1)

    def test_an_unreadable_journal_is_kept_aside(self):
        os.makedirs(self.place)
        journal = os.path.join(self.place, "Journal.xml")
        with open(journal, "wb") as f:
            f.write(b"<?xml version=\"1.0\"?><plist><array><dict><key>")
        stderr = self.run_program("2026-03-01T00:00:00")
        self.assertIn("The journal file %s cannot be read; it was kept as" % journal, stderr)
        self.assertFalse(os.path.exists(journal))
        kept = [name for name in os.listdir(self.place) if name.startswith("Journal.xml.corrupt-")]
        self.assertEqual(len(kept), 1)

    def test_nothing_is_written_into_the_installation(self):
        # A copy of the program beside its resources, as an unpacked installation is.
        install = os.path.join(self.work, "install")
        os.makedirs(install)
        executable = os.path.join(install, "nivostat")
        shutil.copy2(os.environ["NIVO_EXECUTABLE"], executable)
        shutil.copytree(os.environ["NIVO_RESOURCES_DIR"], os.path.join(install, "Resources"),
                        symlinks=True)
        for stale in ("bootdiskcheck", "lookup.txt"):
            path = os.path.join(install, "Resources", "Decoders", stale)
            if os.path.exists(path):
                os.remove(path)
        before = snapshot(install)
        self.run_program("2026-03-01T00:00:00", executable=executable, resources=False)
        self.assertEqual(snapshot(install), before)
        self.assertTrue(os.path.exists(os.path.join(self.profile, "cache", "Nivostat", "Decoders",
                                                    "bootdiskcheck")))
        with open(os.path.join(self.place, "2026", "3_Nivo_Data.xml"), "rb") as f:
            self.assertEqual(plistlib.load(f)["sampleArray"][0]["validation"], 4)


if __name__ == "__main__":
    unittest.main()
