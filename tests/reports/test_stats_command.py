"""The stats command run as a script would run it: month files written by Python's plistlib,
no display, a lock held by a running program; the statistics come out as plain text and the
profile is left exactly as it was."""

import datetime
import os
import plistlib
import shutil
import subprocess
import tempfile
import unittest
from zoneinfo import ZoneInfo

REFERENCE = 978307200.0   # 2001-01-01 in Unix seconds
ZONE = ZoneInfo("Europe/London")
NOW = datetime.datetime(2026, 3, 10, 12, 0, tzinfo=ZONE)


def seconds(moment):
    return moment.timestamp() - REFERENCE


def slot_of(moment):
    return (moment.day - 1) * 96 + moment.hour * 4 + moment.minute // 15


def days_in(year, month):
    following = datetime.date(year + month // 12, month % 12 + 1, 1)
    return (following - datetime.date(year, month, 1)).days


def empty_sample():
    return {"validation": 0, "temperature_C": 10, "dewpoint_C": 10, "wind_chill_C": 10,
            "pressure_mB": 1000.0, "windspeed_kph": 0, "winddirection_degrees": 180.0,
            "precipitation_mm": 0, "visibility_km": 0, "current_conditions": "N/A",
            "user_notes": "", "time_of_sample": 0}


def write_month(profile, year, month, readings):
    """readings: slot -> (temperature, pressure, wind speed); the other slots are empty."""
    samples = [empty_sample() for _ in range(days_in(year, month) * 96)]
    start = datetime.datetime(year, month, 1, 0, 0, 1, tzinfo=ZONE)
    for slot, (temperature, pressure, wind) in readings.items():
        day, rest = divmod(slot, 96)
        taken = datetime.datetime(year, month, day + 1, rest // 4, rest % 4 * 15, tzinfo=ZONE)
        samples[slot] = {"validation": 4, "temperature_C": float(temperature),
                         "dewpoint_C": temperature - 4.0, "wind_chill_C": float(temperature),
                         "rh": 75.0, "pressure_mB": float(pressure),
                         "windspeed_kph": float(wind), "winddirection_degrees": 270.0,
                         "precipitation_mm": 0.5, "visibility_km": 10.0,
                         "current_conditions": "Cloudy", "user_notes": "",
                         "time_of_sample": seconds(taken)}
    month_file = {"data_version": 3, "date_of_last_sample": seconds(NOW),
                  "month_start_date": seconds(start), "number_of_samples": len(samples),
                  "sampleArray": samples}
    folder = os.path.join(profile, "data", "Nivostat", "NivoData", "Location1", str(year))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "%d_Nivo_Data.xml" % month), "wb") as f:
        plistlib.dump(month_file, f)


def snapshot(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


class StatsCommand(unittest.TestCase):
    def setUp(self):
        self.profile = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.profile, ignore_errors=True)

    def run_stats(self, *extra):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        env["TZ"] = "Europe/London"
        return subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile,
             "--resources", os.environ["NIVO_RESOURCES_DIR"],
             "--clock", "2026-03-10T12:00:00",
             "--set", "Location1=Riverside", "--set", "Location2=Moorside",
             "--set", "Location3InUse=NO", "stats"] + list(extra),
            env=env, capture_output=True, text=True, timeout=120)

    def test_statistics_of_files_written_elsewhere(self):
        # From 10 February 06:00 to 11:45 today: 8 degrees, with a high of 27.5 on the 14th
        # and a gale on 1 March; Moorside has no history.
        february = {slot: (8, 1012, 15) for slot in range(9 * 96 + 24, days_in(2026, 2) * 96)}
        february[13 * 96 + 25] = (27.5, 1012, 15)
        march = {slot: (8, 1012, 15) for slot in range(slot_of(NOW))}
        march[40] = (8, 1012, 95)
        write_month(self.profile, 2026, 2, february)
        write_month(self.profile, 2026, 3, march)
        lock = os.path.join(self.profile, "data", "Nivostat", "nivostat.lock")
        with open(lock, "w") as f:   # as a running program holds it
            f.write("%d\nnivostat\n%s\n" % (os.getpid(), os.uname().nodename))
        before = snapshot(self.profile)

        run = self.run_stats()
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        text = run.stdout
        self.assertTrue(text.startswith("Statistics as of 12:00:"), text[:200])
        self.assertIn("\n\nRiverside\n\nHighest recorded temperature: 27.5 \u00b0C on "
                      "14-Feb-2026 at 06:15\n", text)
        self.assertIn("Lowest recorded temperature: 8.0 \u00b0C on 10-Mar-2026 at 11:45\n", text)
        self.assertIn("Highest recorded wind speed: 95.0 km/h on 01-Mar-2026 at 10:00\n", text)
        self.assertIn("\n\nTemperature(\u00b0C) (Maximum)\n      Jan    Feb    Mar    Apr    May"
                      "    June   July   Aug    Sept   Oct    Nov    Dec\n2026  N/A    N/A    "
                      "8.0    N/A    ", text)
        self.assertIn("\n\nMoorside\nNot enough data for statistics yet.", text)
        self.assertNotIn("Version", text)   # no developer's detail
        self.assertNotIn("<", text)   # plain text, no markup
        self.assertEqual(snapshot(self.profile), before)

    def test_unreadable_current_month_is_left_alone(self):
        # The program itself would set this month aside and start a new one; the command only
        # reads, so the file stays as it is and the months before it still count.
        write_month(self.profile, 2026, 2, {slot: (6, 1012, 15) for slot in range(96 * 27)})
        current = os.path.join(self.profile, "data", "Nivostat", "NivoData", "Location1",
                               "2026", "3_Nivo_Data.xml")
        with open(current, "wb") as f:
            f.write(b"")
        before = snapshot(self.profile)
        run = self.run_stats()
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertIn("\n\nRiverside\n", run.stdout)
        self.assertEqual(snapshot(self.profile), before)

    def test_arguments_are_refused(self):
        run = self.run_stats("--days", "7")
        self.assertEqual(run.returncode, 2)
        self.assertIn("takes no arguments", run.stderr)
        self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
