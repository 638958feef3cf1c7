"""A whole simulated run: the program records three cycles from a real decoder script under a
fast clock, and the month files are read back with Python's own plist reader."""

import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

DECODER = r'''#!/usr/bin/python3
import sys
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Fixture station"\n')
elif mode == "-W":
    place = sys.argv[2]
    temperature = {"one": 4.5, "two": 18.25, "three": 27.0}.get(place, 0.0)
    sys.stdout.write("\r\nOBS.temperature: %.2f\r\nOBS.dewpoint: 1.5\r\nOBS.pressure: 1012.5\r\n"
                     "OBS.windspeed: 9\r\nOBS.winddirection: 315\r\n"
                     'OBS.currentconditions: "Partly Cloudy"\r\n' % temperature)
'''


class EndToEnd(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, decoders = resources_without_decoders(self.work)
        write_decoder(decoders, "fixture_station.py", DECODER)
        self.profile = os.path.join(self.work, "profile")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_three_cycles_are_stored_in_their_slots(self):
        settings = []
        for number, place in ((1, "one"), (2, "two"), (3, "three")):
            settings += ["--set", "Location%d_URL=%s" % (number, place),
                         "--set", "Location%ddecoderName=Fixture station" % number,
                         "--set", "Location%ddecoderName2=" % number]
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        run = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--headless", "--verbose", *OFFLINE, "--profile", self.profile,
             "--resources", self.resources, "--cycles", "3",
             "--clock", "2026-03-01T00:00:00@300"] + settings,
            env=env, capture_output=True, text=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        self.assertIn("Nivo is quitting now.", run.stderr)
        # Every setting the run read is one of the program's table.
        self.assertNotIn("read of the unknown setting", run.stderr)

        expected = {1: 4.5, 2: 18.25, 3: 27.0}
        for number, temperature in expected.items():
            path = os.path.join(self.profile, "data", "Nivostat", "NivoData",
                                "Location%d" % number, "2026", "3_Nivo_Data.xml")
            with open(path, "rb") as f:
                month = plistlib.load(f)
            samples = month["sampleArray"]
            self.assertEqual(len(samples), 31 * 96)
            real = [i for i, s in enumerate(samples) if s.get("validation") == 4]
            self.assertEqual(len(real), 3, "location %d: %s" % (number, real))
            # The first fetch comes 2 s after start-up, in slot 0; each later one lies in the
            # slot of its own time (a tick that finds a cycle still running is dropped).
            self.assertEqual(real[0], 0)
            for index in real:
                sample = samples[index]
                self.assertAlmostEqual(sample["temperature_C"], temperature, places=4)
                self.assertAlmostEqual(sample["pressure_mB"], 1012.5, places=4)
                self.assertEqual(sample["current_conditions"], "Partly Cloudy")
                # 2026-03-01 00:00 in seconds since 2001 (GMT, so no offset).
                start = 794016000.0 + index * 900
                self.assertGreaterEqual(sample["time_of_sample"], start)
                self.assertLess(sample["time_of_sample"], start + 900)


if __name__ == "__main__":
    unittest.main()
