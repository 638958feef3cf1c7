"""Whole runs of the program with a decoder that prints the frames the test gives it: what the
month file then holds, read back with Python's own plist reader. Control characters in the
conditions, values beyond their plausible range or changing faster than the weather can, a
decoder that fails after printing, and restarts within the same quarter hour or with a partial
reading: nothing made up is ever stored as measured."""

import os
import plistlib
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders  # noqa: E402

FIXTURES = os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "fixtures")
# The bits of "received_quantities": what a real sample was measured in.
TEMPERATURE, DEWPOINT, PRESSURE, WINDSPEED, DIRECTION, PRECIPITATION = 1, 2, 4, 8, 16, 32
ALL = 63
FULL = ("OBS.temperature: 7\nOBS.dewpoint: 3\nOBS.pressure: 1015\nOBS.windspeed: 12\n"
        "OBS.winddirection: 90\nOBS.precipitation: 0.5\nOBS.currentconditions: \"Mainly Clear\"\n")


def measured(sample):
    """The quantities a sample holds as measured (a real sample without the key: all)."""
    if sample.get("validation") != 4:
        return 0
    return sample.get("received_quantities", ALL)


class RecordedReadings(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, self.decoders = resources_without_decoders(self.work)
        self.profile = os.path.join(self.work, "profile")
        target = os.path.join(self.decoders, "frame_printer.sh")
        shutil.copyfile(os.path.join(FIXTURES, "decoders", "frame_printer.sh"), target)
        os.chmod(target, stat.S_IRWXU)
        self.frame = os.path.join(self.work, "frame.txt")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def give(self, frame, ending=None):
        with open(self.frame, "wb") as f:
            f.write(b"\n" + (frame.encode("utf-8") if isinstance(frame, str) else frame))
        end = self.frame + ".end"
        if ending is None:
            if os.path.exists(end):
                os.remove(end)
        else:
            with open(end, "w") as f:
                f.write(ending)

    def env(self):
        env = dict(os.environ)
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "NIVO_SIMULATED_TIME"):
            env.pop(variable, None)
        env["TZ"] = "UTC"
        return env

    def run_program(self, clock, settings=()):
        """One cycle with the clock starting at clock (the fetch comes 2 s after the start-up,
        within the clock's quarter hour)."""
        arguments = ["--set", "Location1_URL=" + self.frame,
                     "--set", "Location1decoderName=Frame Printer",
                     "--set", "Location1decoderName2=", "--set", "Location1decoderName3=",
                     "--set", "Location2InUse=NO", "--set", "Location3InUse=NO"]
        for setting in settings:
            arguments += ["--set", setting]
        run = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile", self.profile,
             "--resources", self.resources, "--cycles", "1", "--clock", clock]
            + arguments, env=self.env(), capture_output=True, timeout=240)
        stderr = run.stderr.decode("utf-8", "replace")
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        return stderr

    def samples(self, year=2026, month=3):
        path = os.path.join(self.profile, "data", "Nivostat", "NivoData", "Location1",
                            str(year), "%d_Nivo_Data.xml" % month)
        with open(path, "rb") as f:
            return plistlib.load(f)["sampleArray"]

    def test_control_characters_leave_a_file_other_readers_read(self):
        self.give(FULL.replace("Mainly Clear",
                               "Rain\x01\x02\x1b[31mRed\x1b[0m \x1b]0;title\x07now\x7f\u0085"
                               "\u009b2J\tend \ufffe\u00b0"))
        stderr = self.run_program("2026-03-01T00:00:00")
        sample = self.samples()[0]
        self.assertEqual(sample["validation"], 4, stderr[-2000:])
        # The line end NEL is a blank by then, as every line end of a frame is.
        self.assertEqual(sample["current_conditions"], "RainRed now 2J end \u00b0")

        run = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile, "--resources",
             self.resources, "--clock", "2026-03-01T01:00:00", "export", "--from",
             "2026-03-01T00:00", "--to", "2026-03-01T00:30", "--locations", "1"],
            env=self.env(), capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertIn("RainRed now 2J end".encode(), run.stdout)
        self.assertNotIn(b"\x1b", run.stdout)

    def test_values_beyond_their_range_are_not_measured(self):
        # (name, frame lines replacing the full frame's, the quantity refused, the log line)
        rows = [
            ("direction 9999", "OBS.winddirection: 9999", DIRECTION,
             "Received wind direction greater than 360"),
            ("direction -90", "OBS.winddirection: -90", DIRECTION,
             "Received wind direction less than 0"),
            ("precipitation 1e6", "OBS.precipitation: 1000000", PRECIPITATION,
             "Received precipitation greater than 500"),
            ("precipitation -1", "OBS.precipitation: -1", PRECIPITATION,
             "Received precipitation less than 0"),
            ("wind 1e30", "OBS.windspeed: 1e30", WINDSPEED | DIRECTION,
             "Received wind speed greater than 350"),
        ]
        for name, line, refused, logged in rows:
            with self.subTest(name):
                shutil.rmtree(self.profile, ignore_errors=True)
                key = line.split(":")[0]
                frame = "\n".join(line if entry.startswith(key + ":") else entry
                                  for entry in FULL.splitlines()) + "\n"
                self.give(frame)
                stderr = self.run_program("2026-03-01T00:00:00")
                sample = self.samples()[0]
                self.assertEqual(measured(sample), ALL & ~refused, stderr[-2000:])
                self.assertIn(logged, stderr)
                self.assertLessEqual(sample["precipitation_mm"], 500)
                self.assertLessEqual(abs(sample["winddirection_degrees"]), 360)

    def test_a_decoder_that_fails_after_printing_gives_no_reading(self):
        for ending, cause in (("segv", "it crashed"), ("3", "it exited with status 3")):
            with self.subTest(ending):
                shutil.rmtree(self.profile, ignore_errors=True)
                self.give(FULL, ending)
                stderr = self.run_program("2026-03-01T00:00:00")
                sample = self.samples()[0]
                self.assertNotEqual(sample.get("validation"), 4)
                self.assertIn("The decoder 'Frame Printer' failed (%s)" % cause, stderr)

    def test_a_restart_in_the_same_quarter_hour_keeps_the_measured_reading(self):
        self.give(FULL)
        self.run_program("2026-03-01T00:00:00")
        for failure, ending in (("nothing printed", None), ("a crash", "segv")):
            with self.subTest(failure):
                self.give("", ending)
                stderr = self.run_program("2026-03-01T00:05:00")
                sample = self.samples()[0]
                self.assertEqual(sample["validation"], 4, stderr[-2000:])
                self.assertEqual(sample["current_conditions"], "Mainly Clear")
                self.assertEqual(sample["temperature_C"], 7)
                self.assertIn("the reading already stored for this quarter hour stays", stderr)

    def test_a_partial_reading_carries_only_what_was_measured(self):
        # A first reading with the temperature out of range: never the store's 10 degrees.
        self.give("OBS.temperature: 150\nOBS.dewpoint: 3\nOBS.pressure: 1015\n")
        stderr = self.run_program("2026-03-01T00:00:00")
        first = self.samples()[0]
        self.assertEqual(first["validation"], 4, stderr[-2000:])
        self.assertEqual(measured(first), DEWPOINT | PRESSURE)
        self.assertNotEqual(first["temperature_C"], 10)
        self.assertNotEqual(first["rh"], 50)
        self.assertIn("Didn't get temperature, and none was measured lately", stderr)

        # A full reading, then after a restart one with the pressure alone: the dew point and
        # the temperature are the last measured ones, read from the history, not defaults.
        self.give("OBS.temperature: 4\nOBS.dewpoint: 1\nOBS.pressure: 1012\n")
        self.run_program("2026-03-01T00:15:00")
        self.give("OBS.pressure: 1011\nOBS.currentconditions: \"Cloudy\"\n")
        stderr = self.run_program("2026-03-01T00:30:00")
        sample = self.samples()[2]
        self.assertEqual(sample["validation"], 4, stderr[-2000:])
        self.assertEqual(measured(sample), PRESSURE)
        self.assertEqual(sample["temperature_C"], 4)
        self.assertEqual(sample["dewpoint_C"], 1)
        self.assertEqual(sample["pressure_mB"], 1011)
        self.assertIn("Didn't get temperature, using the last one measured.", stderr)

        # A station without a rain gauge or an anemometer never records them as measured.
        self.assertFalse(measured(self.samples()[1]) & (PRECIPITATION | WINDSPEED))

    def test_spike_filter(self):
        # (name, second frame, settings, refused, logged)
        steady = "OBS.temperature: 7\nOBS.dewpoint: 3\nOBS.pressure: 1015\nOBS.windspeed: 12\n"
        rows = [
            ("temperature jump", steady.replace("temperature: 7", "temperature: 25"), [],
             TEMPERATURE, "Spike filter: the temperature went from 7.0\u00b0C to 25.0\u00b0C"),
            ("pressure jump", steady.replace("1015", "990"), [], PRESSURE,
             "Spike filter: the pressure went from 1015.0 hPa to 990.0 hPa"),
            ("gust", steady.replace("windspeed: 12", "windspeed: 90"), [], WINDSPEED | DIRECTION,
             "Spike filter: the wind speed went from 12.0 km/h to 90.0 km/h"),
            ("dew point above the temperature",
             steady.replace("dewpoint: 3", "dewpoint: 9"), [], DEWPOINT,
             "a humidity over 100 %"),
            ("a wider limit", steady.replace("temperature: 7", "temperature: 25"),
             ["spikeTemperatureChange=20"], 0, None),
            ("filter off", steady.replace("temperature: 7", "temperature: 25"),
             ["spikeFilterEnabled=NO"], 0, None),
        ]
        for name, frame, settings, refused, logged in rows:
            with self.subTest(name):
                shutil.rmtree(self.profile, ignore_errors=True)
                self.give(steady + "OBS.winddirection: 90\n")
                self.run_program("2026-03-01T00:00:00", settings)
                self.give(frame + "OBS.winddirection: 90\n")
                stderr = self.run_program("2026-03-01T00:15:00", settings)
                sample = self.samples()[1]
                self.assertEqual(sample["validation"], 4, stderr[-2000:])
                self.assertEqual(measured(sample), (ALL & ~PRECIPITATION) & ~refused,
                                 stderr[-2000:])
                if logged:
                    self.assertIn(logged, stderr)
                else:
                    self.assertNotIn("Spike filter", stderr)


if __name__ == "__main__":
    unittest.main()
