"""Month files across real runs of the program: a change of time zone between runs, a month
that begins during a fast run, every reading on disk after the quit, and a month file that
cannot be written at quit. The files are read back with Python's own plist reader."""

import datetime
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import unittest
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

DECODER = r'''#!/usr/bin/python3
import sys
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Fixture station"\n')
elif mode == "-W":
    # The place's address is the temperature, so each run's readings can be told apart.
    sys.stdout.write("\r\nOBS.temperature: %s\r\nOBS.dewpoint: 1.5\r\nOBS.pressure: 1012.5\r\n"
                     "OBS.windspeed: 9\r\nOBS.winddirection: 315\r\n"
                     'OBS.currentconditions: "Fair"\r\n' % sys.argv[2])
'''

REFERENCE = 978307200.0   # 2001-01-01 in Unix seconds


def slot_of(seconds, zone):
    local = datetime.datetime.fromtimestamp(seconds + REFERENCE, ZoneInfo(zone))
    return local.year, local.month, (local.day - 1) * 96 + local.hour * 4 + local.minute // 15


class MonthFilesInRuns(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, decoders = resources_without_decoders(self.work)
        write_decoder(decoders, "fixture_station.py", DECODER)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def location(self, profile):
        return os.path.join(profile, "data", "Nivostat", "NivoData", "Location1")

    def run_nivo(self, profile, zone, clock, temperature, cycles=2):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["TZ"] = zone
        return subprocess.run(
            # --verbose: the saves' console lines are counted.
            [os.environ["NIVO_EXECUTABLE"], "--headless", "--verbose", *OFFLINE, "--profile", profile,
             "--resources", self.resources, "--cycles", str(cycles), "--clock", clock,
             "--set", "Location1_URL=%s" % temperature,
             "--set", "Location1decoderName=Fixture station",
             "--set", "Location1decoderName2=",
             "--set", "Location2InUse=NO", "--set", "Location3InUse=NO"],
            env=env, capture_output=True, text=True, timeout=240)

    def files(self, profile):
        """Every file below the location folder: relative path -> bytes."""
        found = {}
        root = self.location(profile)
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, root)] = f.read()
        return found

    @staticmethod
    def recorded(files):
        """(file, slot) -> sample dictionary of every slot that holds a reading."""
        slots = {}
        for name, data in files.items():
            for index, sample in enumerate(plistlib.loads(data)["sampleArray"]):
                if sample.get("validation", 0) != 0:
                    slots[(name, index)] = sample
        return slots

    def test_zone_change_rewrites_no_other_month_and_loses_no_slot(self):
        # (name, new zone, London runs, run in the new zone, its month, whether it stores)
        rows = [
            ("London to New York: March begins in February there", "America/New_York",
             [("2026-02-27T10:00:00", 11), ("2026-03-05T10:00:00", 12)],
             "2026-03-05T12:00:00", (2026, 3), True),
            ("London to UTC in summer: June begins in May there", "UTC",
             [("2026-05-28T10:00:00", 11), ("2026-06-03T10:00:00", 12)],
             "2026-06-03T12:00:00", (2026, 6), True),
            ("London to New York: local time back over recorded hours", "America/New_York",
             [("2026-02-27T10:00:00", 11), ("2026-03-05T10:00:00", 12)],
             "2026-03-05T10:00:00", (2026, 3), False),
        ]
        for name, zone, london_runs, clock, (year, number), stored in rows:
            with self.subTest(name):
                current = os.path.join(str(year), "%d_Nivo_Data.xml" % number)
                profile = tempfile.mkdtemp(dir=self.work)
                for london_clock, temperature in london_runs:
                    run = self.run_nivo(profile, "Europe/London", london_clock + "@300",
                                        temperature)
                    self.assertEqual(run.returncode, 0, run.stderr[-3000:])
                before = self.files(profile)
                self.assertEqual(len(before), 2, sorted(before))
                for (file, index), sample in self.recorded(before).items():
                    if sample["validation"] == 4:
                        self.assertEqual(slot_of(sample["time_of_sample"], "Europe/London")[2],
                                         index)

                run = self.run_nivo(profile, zone, clock + "@300", 13)
                self.assertEqual(run.returncode, 0, run.stderr[-3000:])
                after = self.files(profile)

                self.assertEqual(sorted(after), sorted(before))
                for file in before:
                    if file != current or not stored:
                        self.assertEqual(after[file], before[file], file)
                now_recorded = self.recorded(after)
                for key, sample in self.recorded(before).items():
                    self.assertEqual(now_recorded.get(key), sample, key)
                # One save per reading at most, not one per check of the month.
                self.assertLess(run.stderr.count("saveDataSet: Saving"), 10, run.stderr[-3000:])

                month = plistlib.loads(after[current])
                samples = month["sampleArray"]
                new = [i for i, s in enumerate(samples)
                       if s.get("validation") == 4 and s.get("temperature_C") == 13]
                if not stored:
                    self.assertEqual(new, [])
                    self.assertEqual(run.stderr.count("recorded in another time zone"), 1,
                                     run.stderr[-3000:])
                    continue
                self.assertEqual(len(new), 2, new)
                for index in new:
                    self.assertEqual(slot_of(samples[index]["time_of_sample"], zone),
                                     (year, number, index))
                # From the month's first slot to the newest reading nothing is left empty.
                empty = [i for i in range(new[-1] + 1) if samples[i].get("validation", 0) == 0]
                self.assertEqual(empty, [])
                start = datetime.datetime.fromtimestamp(month["month_start_date"] + REFERENCE,
                                                        ZoneInfo(zone))
                self.assertEqual((start.year, start.month, start.day), (year, number, 1))
                self.assertEqual(run.stderr.count("does not agree with its path"), 1,
                                 run.stderr[-3000:])

    def test_month_beginning_during_a_fast_run_leaves_no_empty_slot(self):
        # Some March history first, so the first reading of the fast run has a gap to fill.
        profile = os.path.join(self.work, "profile")
        run = self.run_nivo(profile, "Europe/London", "2026-03-31T21:00:00@300", 8, cycles=1)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        run = self.run_nivo(profile, "Europe/London", "2026-03-31T23:30:00@3600", 9, cycles=3)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        files = self.files(profile)
        march = plistlib.loads(files[os.path.join("2026", "3_Nivo_Data.xml")])["sampleArray"]
        april = plistlib.loads(files[os.path.join("2026", "4_Nivo_Data.xml")])["sampleArray"]
        both = march + april
        filled = [i for i, s in enumerate(both) if s.get("validation", 0) != 0]
        self.assertEqual(filled[0], 30 * 96 + 21 * 4)
        self.assertGreaterEqual(filled[-1], len(march), "no reading in April")
        self.assertEqual([i for i in range(filled[0], filled[-1]) if i not in filled], [])
        for offset, samples, number in ((0, march, 3), (len(march), april, 4)):
            for index, sample in enumerate(samples):
                if sample.get("validation") == 4:
                    self.assertEqual(slot_of(sample["time_of_sample"], "Europe/London"),
                                     (2026, number, index))

    def test_every_reading_is_on_disk_after_the_quit(self):
        # The month is written by a worker; the last cycle's save is still on its way when the
        # quit comes, and the quit waits for it.
        profile = os.path.join(self.work, "profile")
        run = self.run_nivo(profile, "Europe/London", "2026-03-05T10:00:00@900", 17, cycles=3)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        self.assertNotIn("could not be saved", run.stderr)
        files = self.files(profile)
        samples = plistlib.loads(files[os.path.join("2026", "3_Nivo_Data.xml")])["sampleArray"]
        readings = [i for i, s in enumerate(samples)
                    if s.get("validation") == 4 and s.get("temperature_C") == 17]
        self.assertEqual(len(readings), 3, readings)
        self.assertEqual(readings, list(range(readings[0], readings[0] + 3)))

    def test_unwritable_month_at_quit_exits_1_with_the_reason(self):
        # (name, what is put in the way, the reason the log gives)
        rows = [
            ("a folder in place of the month file",
             lambda location: os.makedirs(os.path.join(location, "2026", "3_Nivo_Data.xml")),
             "Reason: open: Filename refers to a directory."),
            ("a file in place of the year folder",
             lambda location: open(os.path.join(location, "2026"), "w").close(),
             "Reason: create folder: File exists."),
        ]
        for name, block, reason in rows:
            with self.subTest(name):
                profile = tempfile.mkdtemp(dir=self.work)
                location = self.location(profile)
                os.makedirs(location)
                block(location)
                run = self.run_nivo(profile, "Europe/London", "2026-03-05T10:00:00@300", 7)
                self.assertEqual(run.returncode, 1, run.stderr[-3000:])
                self.assertEqual(run.stderr.count(reason), 1, run.stderr[-3000:])
                self.assertEqual(
                    run.stderr.count("***ERROR*** Couldn't write data to disk. Path was:"), 1)
                self.assertIn("***ERROR*** 2 readings could not be saved to disk and are lost.",
                              run.stderr)

        # Every reading saved: status 0.
        profile = tempfile.mkdtemp(dir=self.work)
        run = self.run_nivo(profile, "Europe/London", "2026-03-05T10:00:00@300", 7)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        self.assertNotIn("could not be saved", run.stderr)


if __name__ == "__main__":
    unittest.main()
