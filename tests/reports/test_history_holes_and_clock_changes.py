"""The command words over histories with holes and across clock changes, from month files
written by Python's plistlib: a missing or unreadable month hides nothing older, every row's
time is the time of its slot, and a missing profile is left unmade."""

import datetime
import os
import plistlib
import re
import shutil
import subprocess
import tempfile
import unittest
from zoneinfo import ZoneInfo

REFERENCE = 978307200.0   # 2001-01-01 in Unix seconds
LONDON = ZoneInfo("Europe/London")
PLACE = "Testville"
MONTHS = {m: i for i, m in enumerate(
    ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"], 1)}
ROW_TIME = re.compile(r"^(\d\d)-(\w\w\w)-(\d{4}) at (\d\d):(\d\d)\t")


def days_in(year, month):
    following = datetime.date(year + month // 12, month % 12 + 1, 1)
    return (following - datetime.date(year, month, 1)).days


def slot_exists(year, month, slot):
    """False for a slot of the hour a spring clock change skips."""
    wall = datetime.datetime(year, month, slot // 96 + 1, slot % 96 // 4, slot % 4 * 15,
                             tzinfo=LONDON)
    back = datetime.datetime.fromtimestamp(wall.timestamp(), LONDON)
    return back.replace(tzinfo=None) == wall.replace(tzinfo=None)


def sample(year, month, slot):
    """A measured sample that names its slot: temperature slot / 4, dew point the month."""
    wall = datetime.datetime(year, month, slot // 96 + 1, slot % 96 // 4, slot % 4 * 15,
                             tzinfo=LONDON)
    return {"validation": 4, "temperature_C": slot * 0.25, "dewpoint_C": float(month),
            "pressure_mB": 1000.0 + (slot % 40) * 0.5, "windspeed_kph": float(slot % 9),
            "winddirection_degrees": float(slot % 360), "precipitation_mm": (slot % 3) * 0.5,
            "wind_chill_C": 1.0, "rh": 70.0, "visibility_km": 10.0,
            "current_conditions": "Cloudy", "user_notes": "",
            "time_of_sample": wall.timestamp() + 60 - REFERENCE}


def month_folder(profile, year):
    return os.path.join(profile, "data", "Nivostat", "NivoData", "Location1", str(year))


def write_month(profile, year, month, written=None, empty=False):
    """A month of measured samples (the first `written` slots, all by default)."""
    count = days_in(year, month) * 96
    written = count if written is None else written
    samples = []
    for slot in range(count):
        if empty or slot >= written or not slot_exists(year, month, slot):
            samples.append({"validation": 0})
        else:
            samples.append(sample(year, month, slot))
    os.makedirs(month_folder(profile, year), exist_ok=True)
    start = datetime.datetime(year, month, 1, 0, 0, 1, tzinfo=LONDON).timestamp() - REFERENCE
    with open(os.path.join(month_folder(profile, year), "%d_Nivo_Data.xml" % month), "wb") as f:
        plistlib.dump({"data_version": 3, "date_of_last_sample": start, "month_start_date": start,
                       "number_of_samples": count, "sampleArray": samples}, f)


def nivostat(profile, clock, *arguments):
    env = dict(os.environ)
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(variable, None)
    env["TZ"] = "Europe/London"
    command = [os.environ["NIVO_EXECUTABLE"], "--profile", profile,
               "--resources", os.environ["NIVO_RESOURCES_DIR"], "--clock", clock,
               "--set", "Location1=" + PLACE, "--set", "Location1InUse=YES"]
    return subprocess.run(command + list(arguments), env=env, capture_output=True, timeout=300)


def all_files(folder):
    found = {}
    for root, folders, names in os.walk(folder):
        for name in folders + names:
            path = os.path.join(root, name)
            found[path] = os.stat(path).st_mtime_ns
    return found


class HistoryWithHoles(unittest.TestCase):
    """January to June 2025 with March missing and April unreadable, beside the same history
    whose March and April hold nothing: everything the command words print agrees."""

    CLOCK = "2025-06-10T12:07:00"

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.holes = os.path.join(cls.work, "holes")
        cls.whole = os.path.join(cls.work, "whole")
        for profile in (cls.holes, cls.whole):
            for month in (1, 2, 5):
                write_month(profile, 2025, month)
            write_month(profile, 2025, 6, written=9 * 96 + 48)
        for month in (3, 4):
            write_month(cls.whole, 2025, month, empty=True)
        cls.garbage = os.path.join(month_folder(cls.holes, 2025), "4_Nivo_Data.xml")
        with open(cls.garbage, "wb") as f:
            f.write(b"<?xml version=\"1.0\"?><plist><dict><key>data_version</key>garbage")
        # Older still: a year folder before a year with no folder at all.
        for profile in (cls.holes, cls.whole):
            write_month(profile, 2023, 11)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def both(self, *arguments):
        runs = [nivostat(profile, self.CLOCK, *arguments) for profile in (self.holes, self.whole)]
        for run in runs:
            self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
        return runs

    def test_export_query_and_statistics_agree(self):
        rows = [
            ["export", "--from", "2023-11-01", "--to", "now", "--locations", "1"],
            ["export", "--from", "2025-01-01", "--to", "2025-06-01", "--locations", "1",
             "--items", "time,temperature,dewpoint"],
            ["query", "highest", "temperature", "--location", "1", "--from", "2023-01-01",
             "--to", "now"],
            ["query", "lowest", "temperature", "--location", "1", "--from", "2025-01-02",
             "--to", "2025-06-01"],
            ["query", "average", "pressure", "--location", "1", "--from", "2025-02-20",
             "--to", "2025-05-10"],
            ["query", "total", "precipitation", "--location", "1", "--from", "2025-01-01",
             "--to", "2025-06-01"],
            ["stats"],
        ]
        for arguments in rows:
            with self.subTest(" ".join(arguments[:3])):
                holes, whole = self.both(*arguments)
                # An export's first line says when it was made, to the second.
                skip = 1 if arguments[0] == "export" else 0
                self.assertEqual(holes.stdout.decode().splitlines()[skip:],
                                 whole.stdout.decode().splitlines()[skip:])
                self.assertGreater(len(holes.stdout.decode().splitlines()), skip)
                self.assertIn("skipped the unreadable month file " + self.garbage,
                              holes.stderr.decode())
                self.assertNotIn("unreadable", whole.stderr.decode())

    def test_the_oldest_months_are_there(self):
        holes, _ = self.both("export", "--from", "2023-11-01", "--to", "now", "--items",
                             "time,temperature", "--locations", "1")
        text = holes.stdout.decode()
        self.assertIn("01-Nov-2023 at 00:00\t0.000\t", text)
        self.assertIn("31-Jan-2025 at 23:45\t%.3f\t" % ((31 * 96 - 1) * 0.25), text)
        self.assertNotIn("-Mar-2025", text)
        self.assertNotIn("-Apr-2025", text)
        # Named once, and the file is left as it was.
        self.assertEqual(holes.stderr.decode().count(self.garbage), 1)
        with open(self.garbage, "rb") as f:
            self.assertTrue(f.read().endswith(b"garbage"))
        holes, _ = self.both("query", "highest", "dewpoint", "--location", "1", "--from",
                             "2025-01-01", "--to", "2025-03-01")
        self.assertIn("is 2.0 °C on 28-Feb-2025 at 23:45.", holes.stdout.decode())
        # A range short of April reads nothing of it.
        self.assertNotIn(self.garbage, holes.stderr.decode())


class ClockChanges(unittest.TestCase):
    """March to November 2026 in London, across 29 March (01:00 GMT becomes 02:00 BST) and
    25 October (02:00 BST becomes 01:00 GMT), with the months between missing."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.profile = os.path.join(cls.work, "profile")
        write_month(cls.profile, 2026, 3)
        write_month(cls.profile, 2026, 10)
        write_month(cls.profile, 2026, 11, written=96 + 48)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_every_row_has_the_time_of_its_slot(self):
        for clock in ("2026-03-31T09:00:00", "2026-11-02T12:07:00"):
            with self.subTest(clock):
                run = nivostat(self.profile, clock, "export", "--from", "2026-03-01", "--to",
                               "now", "--items", "time,temperature,dewpoint", "--locations", "1")
                self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
                rows = [line for line in run.stdout.decode().splitlines()
                        if ROW_TIME.match(line)]
                checked = set()
                for line in rows:
                    day, month, year, hour, minute = ROW_TIME.match(line).groups()
                    fields = line.split("\t")
                    slot = (int(day) - 1) * 96 + int(hour) * 4 + int(minute) // 15
                    self.assertEqual(float(fields[1]), slot * 0.25, line)
                    self.assertEqual(float(fields[2]), float(MONTHS[month]), line)
                    checked.add((int(year), MONTHS[month], slot))
                # Up to the slot of now, which is not exported.
                limit = 30 * 96 + 36 if clock.startswith("2026-03") else 31 * 96
                march = {(2026, 3, s) for s in range(limit) if slot_exists(2026, 3, s)}
                self.assertTrue(march <= checked)
                # The autumn hour is one slot each, shown once.
                self.assertEqual(len(rows), len(checked))
                if clock.startswith("2026-11"):
                    self.assertIn((2026, 10, 24 * 96 + 5), checked)
                    self.assertEqual(len([r for r in rows if r.startswith("25-Oct-2026 at 01:15")]),
                                     1)

    def test_query_times_are_those_of_their_slots(self):
        for clock in ("2026-03-23T12:00:00", "2026-03-31T12:00:00", "2026-11-02T12:07:00"):
            with self.subTest(clock):
                run = nivostat(self.profile, clock, "query", "highest", "temperature",
                               "--location", "1", "--from", "2026-03-20T00:00",
                               "--to", "2026-03-21T15:00")
                self.assertEqual(run.returncode, 0, run.stderr.decode())
                self.assertTrue(run.stdout.decode().endswith("on 21-Mar-2026 at 15:00.\n"),
                                run.stdout.decode())


class CommandWordsOnProfiles(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_a_missing_profile_is_not_made(self):
        missing = os.path.join(self.work, "no such profile")
        for arguments in (["export", "--from", "yesterday", "--to", "now"],
                          ["query", "highest", "temperature", "--location", "1", "--from",
                           "yesterday", "--to", "now"],
                          ["stats"]):
            with self.subTest(arguments[0]):
                run = nivostat(missing, "2026-03-05T10:00:00", *arguments)
                self.assertEqual(run.returncode, 2, run.stderr.decode())
                self.assertIn("does not exist; nothing was made", run.stderr.decode())
                self.assertEqual(run.stdout, b"")
                self.assertFalse(os.path.exists(missing))

    def test_an_empty_profile_stays_empty(self):
        profile = os.path.join(self.work, "empty")
        os.makedirs(profile)
        for arguments in (["export", "--from", "yesterday", "--to", "now"], ["stats"]):
            with self.subTest(arguments[0]):
                run = nivostat(profile, "2026-03-05T10:00:00", *arguments)
                self.assertEqual(run.returncode, 0, run.stderr.decode())
                self.assertEqual(all_files(profile), {})

    def test_garbage_month_files_are_named(self):
        profile = os.path.join(self.work, "garbage")
        write_month(profile, 2026, 3, written=4 * 96)
        names = []
        for month in (1, 2):
            path = os.path.join(month_folder(profile, 2026), "%d_Nivo_Data.xml" % month)
            with open(path, "wb") as f:
                f.write(os.urandom(3000))
            names.append(path)
        run = nivostat(profile, "2026-03-05T10:00:00", "query", "highest", "pressure",
                       "--location", "1", "--from", "2026-01-01", "--to", "2026-02-28T12:00")
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertIn("No pressure was measured", run.stdout.decode())
        for name in names:
            self.assertIn("skipped the unreadable month file " + name, run.stderr.decode())


if __name__ == "__main__":
    unittest.main()
