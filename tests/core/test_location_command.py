"""Changing a place on a headless profile from the command line: find numbers the candidates
of the real simulated station, set makes place 1 one of them, asks for a choice about the old
data, keeps it readable beside the new place's fresh history, and refuses while a Nivostat runs on
the profile."""

import configparser
import datetime
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from nivo_resources import OFFLINE, resources_without_decoders  # noqa: E402

REFERENCE = 978307200.0   # 2001-01-01 in Unix seconds
ZONE = ZoneInfo("Europe/London")
NOW = datetime.datetime(2026, 3, 10, 12, 0, tzinfo=ZONE)
EXE = os.environ["NIVO_EXECUTABLE"]


def seconds(moment):
    return moment.timestamp() - REFERENCE


def write_month(folder, temperatures):
    """A March 2026 month file with readings in its first slots."""
    samples = []
    for slot in range(31 * 96):
        sample = {"validation": 0, "temperature_C": 10.0, "dewpoint_C": 10.0,
                  "wind_chill_C": 10.0, "pressure_mB": 1000.0, "windspeed_kph": 0.0,
                  "winddirection_degrees": 180.0, "precipitation_mm": 0.0,
                  "visibility_km": 0.0, "current_conditions": "N/A", "user_notes": "",
                  "time_of_sample": 0.0}
        if slot < len(temperatures):
            taken = datetime.datetime(2026, 3, 1, slot // 4, slot % 4 * 15, tzinfo=ZONE)
            sample.update(validation=4, temperature_C=temperatures[slot], dewpoint_C=1.0,
                          pressure_mB=1012.0, current_conditions="Cloudy",
                          time_of_sample=seconds(taken))
        samples.append(sample)
    start = datetime.datetime(2026, 3, 1, 0, 0, 1, tzinfo=ZONE)
    os.makedirs(os.path.join(folder, "2026"), exist_ok=True)
    with open(os.path.join(folder, "2026", "3_Nivo_Data.xml"), "wb") as f:
        plistlib.dump({"data_version": 3, "date_of_last_sample": seconds(start),
                       "month_start_date": seconds(start), "number_of_samples": len(samples),
                       "sampleArray": samples}, f)


def temperatures(folder):
    with open(os.path.join(folder, "2026", "3_Nivo_Data.xml"), "rb") as f:
        root = plistlib.load(f)
    return [s["temperature_C"] for s in root["sampleArray"] if s["validation"] == 4]


class LocationCommandTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="nivo-location-")
        self.resources, decoders = resources_without_decoders(self.work)
        for name in ("simulated_station.py", "nivo_decoder_common.py"):
            shutil.copy2(os.path.join(os.environ["NIVO_RESOURCES_DIR"], "Decoders", name),
                         decoders)
        self.profile = os.path.join(self.work, "profile")
        self.data = os.path.join(self.profile, "data", "Nivostat", "NivoData")
        self.env = dict(os.environ, TZ="Europe/London", LC_ALL="C.UTF-8")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("DISPLAY", None)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def nivostat(self, *args):
        return subprocess.run([EXE, *OFFLINE, "--profile", self.profile, "--resources", self.resources,
                               "--clock", "2026-03-10T12:00:00"] + list(args),
                              env=self.env, capture_output=True, text=True, timeout=120)

    def settings(self):
        config = configparser.ConfigParser(interpolation=None)
        config.optionxform = str
        config.read(os.path.join(self.profile, "config", "Nivostat", "Nivostat.conf"))
        if "General" not in config:
            return {}
        return {k: v.strip('"') for k, v in config["General"].items()}

    def test_find_and_set_keep_old_data(self):
        write_month(os.path.join(self.data, "Location1"), [3.5, 4.5, 5.5])

        found = self.nivostat("location", "find", "Kingdom")
        self.assertEqual(found.returncode, 0, found.stderr)
        lines = found.stdout.splitlines()
        self.assertEqual(lines[0].split(), ["1", "Glasgow,", "United", "Kingdom", "(Simulated",
                                            "station:", "55.8642,-4.2518)"])
        self.assertIn("2  Edinburgh, United Kingdom  (Simulated station: 55.9533,-3.1883)",
                      lines[1])
        self.assertEqual(len([line for line in lines if "United Kingdom" in line]), 4)

        # The sources differ from the defaults': the old data needs a choice.
        asked = self.nivostat("location", "set", "1", "--primary", "2", "--second", "1")
        self.assertEqual(asked.returncode, 2)
        self.assertIn("--keep-old-data or --delete-old-data", asked.stderr)
        self.assertEqual(self.settings().get("Location1_URL"), None)

        kept = self.nivostat("location", "set", "1", "--primary", "2", "--second", "1",
                             "--keep-old-data")
        self.assertEqual(kept.returncode, 0, kept.stderr)
        self.assertIn("Place 1 is now Edinburgh, United Kingdom.", kept.stdout)
        stored = self.settings()
        self.assertEqual(stored["Location1"], "Edinburgh, United Kingdom")
        self.assertEqual(stored["Location1InUse"], "YES")
        self.assertEqual(stored["Location1_URL"], "55.9533,-3.1883")
        self.assertEqual(stored["Location1decoderName"], "Simulated station")
        self.assertEqual(stored["Location1_URL2"], "55.8642,-4.2518")
        self.assertEqual(stored["Location1decoderName2"], "Simulated station")
        self.assertEqual(stored["Location1_URL3"], "")
        self.assertEqual(stored["Location1search"], "Kingdom")
        old = os.path.join(self.data, "Location1 until 2026-03-10 GLASGOW, United Kingdom")
        self.assertIn(old, kept.stdout)
        self.assertEqual(temperatures(old), [3.5, 4.5, 5.5])
        self.assertFalse(os.path.exists(os.path.join(self.data, "Location1")))

        # The same place again asks nothing and keeps what there is.
        again = self.nivostat("location", "set", "1", "--primary", "2", "--second", "1")
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("The sources are the same as before", again.stdout)

        # The program records the new place into a history of its own.
        run = self.nivostat("--headless", "--cycles", "1", "--set", "Location2InUse=NO",
                            "--set", "Location3InUse=NO")
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        fresh = temperatures(os.path.join(self.data, "Location1"))
        self.assertEqual(len(fresh), 1)
        self.assertEqual(temperatures(old), [3.5, 4.5, 5.5])

    def test_delete_old_data(self):
        write_month(os.path.join(self.data, "Location1"), [3.5])
        self.assertEqual(self.nivostat("location", "find", "Zurich").returncode, 0)
        deleted = self.nivostat("location", "set", "1", "--third", "1", "--delete-old-data")
        self.assertEqual(deleted.returncode, 0, deleted.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.data, "Location1")))
        self.assertEqual([n for n in os.listdir(self.data) if n.startswith("Location1")], [])
        stored = self.settings()
        # Only a third source: the name is its city, the first two are empty.
        self.assertEqual(stored["Location1"], "Zurich, Switzerland")
        self.assertEqual(stored["Location1_URL"], "")
        self.assertEqual(stored["Location1decoderName"], "")
        self.assertEqual(stored["Location1_URL3"], "47.3769,8.5417")

    def test_refused_while_a_nivostat_runs_on_the_profile(self):
        write_month(os.path.join(self.data, "Location1"), [3.5])
        self.assertEqual(self.nivostat("location", "find", "Oslo").returncode, 0)
        running = subprocess.Popen(
            [EXE, "--headless", *OFFLINE, "--profile", self.profile, "--resources", self.resources,
             "--set", "Location2InUse=NO", "--set", "Location3InUse=NO"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            lock = os.path.join(self.profile, "data", "Nivostat", "nivostat.lock")
            for _ in range(300):
                if os.path.exists(lock):
                    break
                time.sleep(0.1)
            self.assertTrue(os.path.exists(lock))
            refused = self.nivostat("location", "set", "1", "--primary", "1",
                                    "--delete-old-data")
            self.assertEqual(refused.returncode, 1)
            self.assertIn("another Nivostat is already running", refused.stderr)
        finally:
            running.terminate()
            running.wait(timeout=60)
        self.assertEqual(temperatures(os.path.join(self.data, "Location1"))[:1], [3.5])
        self.assertNotEqual(self.settings().get("Location1"), "Oslo, Norway")

    def test_bad_arguments(self):
        self.assertEqual(self.nivostat("location", "find", "Oslo").returncode, 0)
        for args, message in (
                (["location"], "needs find or set"),
                (["location", "find", "x"], "Couldn't find location code for 'x'"),
                (["location", "set", "4", "--primary", "1"], "the place, 1, 2 or 3"),
                (["location", "set", "1"], "needs --primary, --second or --third"),
                (["location", "set", "1", "--primary", "2"], "not a candidate"),
                (["location", "set", "1", "--primary", "1", "--second", "1"], "two roles"),
                (["location", "set", "1", "--primary", "1", "--keep-old-data",
                  "--delete-old-data"], "exclude each other"),
                (["location", "set", "1", "--primary", "1", "--keep-old-data=yes"],
                 "takes no value")):
            with self.subTest(args):
                result = self.nivostat(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
        self.assertEqual(self.nivostat("location", "find", "Atlantis").returncode, 1)


if __name__ == "__main__":
    unittest.main()
