"""Whole runs of the program with decoders that misbehave or depend on the time: implausible and
huge numbers, a 900 KB conditions text, a decoder name of thousands of characters, and a decoder
that reports the time it was handed. The month files are read back with Python's own plist
reader."""

import datetime
import os
import plistlib
import shutil
import stat
import subprocess
import tempfile
import unittest
import sys

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders  # noqa: E402

SOURCE_DIR = os.environ.get("NIVO_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(SOURCE_DIR, "tests", "fixtures")
ANSWERS = os.path.join(FIXTURES, "decoder_answers")
REFERENCE = datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone.utc)
# What a log line on standard error may hold: the stamp, two blanks and the bounded entry.
LONGEST_LINE = 20 + 2 + 500


class DecoderLimits(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, self.decoders = resources_without_decoders(self.work)
        self.profile = os.path.join(self.work, "profile")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def add_decoder(self, fixture, name=None):
        target = os.path.join(self.decoders, name or fixture)
        shutil.copyfile(os.path.join(FIXTURES, "decoders", fixture), target)
        os.chmod(target, stat.S_IRWXU)
        return target

    def run_program(self, clock, settings):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("NIVO_SIMULATED_TIME", None)
        arguments = []
        for setting in settings:
            arguments += ["--set", setting]
        run = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile", self.profile,
             "--resources", self.resources, "--cycles", "1", "--clock", clock] + arguments,
            env=env, capture_output=True, timeout=240)
        stderr = run.stderr.decode("utf-8", "replace")
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        return stderr

    def month(self, number, year, month):
        path = os.path.join(self.profile, "data", "Nivostat", "NivoData", "Location%d" % number,
                            str(year), "%d_Nivo_Data.xml" % month)
        with open(path, "rb") as f:
            return plistlib.load(f)["sampleArray"], os.path.getsize(path)

    def test_implausible_values_and_long_texts(self):
        self.add_decoder("frame_printer.sh")
        # A second printer whose identity names it with 3000 characters.
        self.add_decoder("frame_printer.sh", "long_name.sh")
        long_name = "N" * 3000
        with open(os.path.join(self.decoders, "long_name.sh.id"), "w") as f:
            f.write('\nprotocolversion: 1\ndecodername: "%s"\n' % long_name)
        # 900 KB of conditions with two-byte characters, so a cut can fall inside one.
        conditions = "Schneeschauer, " + "\u00b0\u00e4" * (450 * 1024 // 2)
        big_frame = os.path.join(self.work, "big_conditions.txt")
        with open(big_frame, "w", encoding="utf-8") as f:
            f.write('\nOBS.temperature: 7\nOBS.dewpoint: 3\nOBS.pressure: 1015\n'
                    'OBS.windspeed: 12\nOBS.winddirection: 90\n'
                    'OBS.currentconditions: "%s"\n' % conditions)
        frames = {1: os.path.join(ANSWERS, "frame_out_of_range.txt"),
                  2: os.path.join(ANSWERS, "frame_huge_numbers.txt"),
                  3: big_frame}
        settings = []
        for number, frame in frames.items():
            settings += ["Location%d_URL=%s" % (number, frame),
                         "Location%ddecoderName=Frame Printer" % number,
                         "Location%ddecoderName2=" % number, "Location%ddecoderName3=" % number]
        stderr = self.run_program("2026-03-01T00:00:00@300", settings)

        for number in (1, 2):
            samples, _ = self.month(number, 2026, 3)
            self.assertEqual(samples[0].get("validation"), 1, "location %d" % number)
            self.assertEqual([i for i, s in enumerate(samples) if s.get("validation") == 4], [],
                             "location %d" % number)
        self.assertIn("Received temperature greater than 100\u00b0C", stderr)
        self.assertIn("Received dew point greater than 100\u00b0C", stderr)
        self.assertEqual(stderr.count(
            "Error: Didn't get pressure, dewpoint, temperature, windspeed or direction."), 2)

        samples, size = self.month(3, 2026, 3)
        sample = samples[0]
        self.assertEqual(sample["validation"], 4)
        self.assertAlmostEqual(sample["temperature_C"], 7.0, places=4)
        stored = sample["current_conditions"].encode("utf-8")
        self.assertLessEqual(len(stored), 127)
        self.assertGreaterEqual(len(stored), 126)
        self.assertTrue(conditions.encode("utf-8").startswith(stored))
        _, empty_size = self.month(1, 2026, 3)
        self.assertLess(size - empty_size, 10000)

        self.assertIn("Registered " + "N" * 100, stderr)
        self.assertNotIn(long_name, stderr)
        longest = max(stderr.splitlines(), key=len)
        self.assertLessEqual(len(longest), LONGEST_LINE, longest[:200])

    def test_decoder_is_handed_the_programs_time(self):
        self.add_decoder("clock_reporter.py")
        settings = ["Location1_URL=x", "Location1decoderName=Clock Reporter",
                    "Location1decoderName2=", "Location1decoderName3=",
                    "Location2InUse=NO", "Location3InUse=NO"]
        # Noon in London in July is 11:00 UTC; the first fetch comes 2 s (2 minutes here) later.
        self.run_program("2026-07-15T12:00:00@60", settings)
        samples, _ = self.month(1, 2026, 7)
        real = [s for s in samples if s.get("validation") == 4]
        self.assertEqual(len(real), 1)
        seen = datetime.datetime.fromisoformat(real[0]["current_conditions"].replace("Z", "+00:00"))
        start = datetime.datetime(2026, 7, 15, 11, 0, tzinfo=datetime.timezone.utc)
        self.assertGreaterEqual(seen, start)
        self.assertLess(seen, start + datetime.timedelta(minutes=30))
        stored = REFERENCE + datetime.timedelta(seconds=real[0]["time_of_sample"])
        self.assertGreaterEqual(stored, seen)
        self.assertLess(stored - seen, datetime.timedelta(minutes=10))


if __name__ == "__main__":
    unittest.main()
