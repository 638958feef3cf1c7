"""The export and query commands of the built program, run as a script or cron job runs them,
over month files written by Python's plistlib. The expected texts are worked out here from the
samples written, not from the program."""

import datetime
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

REFERENCE = 978307200.0   # 2001-01-01 in Unix seconds
LONDON = ZoneInfo("Europe/London")
CLOCK = "2026-03-05T10:07:00"
NOW_SLOT = 4 * 96 + 40        # 5 March, 10:00 to 10:15
FEBRUARY_SLOTS = 28 * 96
PLACE = "Testville"


def seconds(year, month, day, hour, minute):
    local = datetime.datetime(year, month, day, hour, minute, tzinfo=LONDON)
    return local.timestamp() - REFERENCE


LAST_READING = seconds(2026, 3, 5, 10, 1)


def validation(slot):
    if slot % 50 == 25:
        return 8
    if slot % 10 == 7:
        return 0
    if slot % 10 == 3:
        return 1
    return 4


def values(slot):
    return {
        "temperature_C": ((slot * 7) % 80) * 0.25 - 5.0,
        "dewpoint_C": (slot % 20) * 0.5 - 8.0,
        "pressure_mB": 990.0 + (slot % 40) * 0.75,
        "windspeed_kph": (slot % 12) * 2.5,
        "winddirection_degrees": float((slot * 45) % 360),
        "precipitation_mm": (slot % 4) * 0.5,
        "wind_chill_C": -1.0,
        "rh": 80.0,
        "visibility_km": 10.0,
    }


def month_samples(count, written):
    samples = []
    for slot in range(count):
        if slot >= written:
            samples.append({"validation": 0})
            continue
        sample = {"validation": validation(slot), "time_of_sample": 0.0, "user_notes": ""}
        sample.update(values(slot))
        if slot % 3 == 0:
            sample["current_conditions"] = conditions_text(slot)
        samples.append(sample)
    return samples


def write_month(profile, year, month, count, written, last):
    folder = os.path.join(profile, "data", "Nivostat", "NivoData", "Location1", str(year))
    os.makedirs(folder, exist_ok=True)
    month_file = {
        "data_version": 3,
        "date_of_last_sample": last,
        "month_start_date": seconds(year, month, 1, 0, 0) + 1,
        "number_of_samples": count,
        "sampleArray": month_samples(count, written),
    }
    with open(os.path.join(folder, "%d_Nivo_Data.xml" % month), "wb") as f:
        plistlib.dump(month_file, f)


def sample_of_index(index):
    """(month, slot) of a sample index: index 0 is the current slot, the months contiguous."""
    if index <= NOW_SLOT:
        return 3, NOW_SLOT - index
    return 2, FEBRUARY_SLOTS - 1 - (index - NOW_SLOT - 1)


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def time_text(index):
    """The time the sample's slot stands for in its month."""
    month, slot = sample_of_index(index)
    when = datetime.datetime(2026, month, slot // 96 + 1, slot % 96 // 4, slot % 4 * 15)
    return when.strftime("%d-%b-%Y at %H:%M")


def conditions_text(slot):
    if slot % 3 != 0:
        return "N/A"
    return "Light Rain & Drizzle" if slot % 2 else "Überwiegend bewölkt"


ITEMS = ["time", "conditions", "temperature", "dewpoint", "windspeed", "winddirection",
         "pressure", "precipitation"]
HEADERS = ["Time, ", "Conditions, ", "Temperature, ", "Dewpoint, ", "Wind speed, ",
           "Direction, ", "Pressure, ", "Precipitation, "]


def item_text(item, index, fahrenheit=False):
    month, slot = sample_of_index(index)
    v = values(slot)
    if item == "time":
        return time_text(index)
    if item == "conditions":
        return conditions_text(slot)
    key = {"temperature": "temperature_C", "dewpoint": "dewpoint_C", "windspeed": "windspeed_kph",
           "winddirection": "winddirection_degrees", "pressure": "pressure_mB",
           "precipitation": "precipitation_mm"}[item]
    value = float32(v[key])
    if item == "temperature" and fahrenheit:
        value = float32(value * 9 / 5 + 32)
    return "%.3f" % value


def expected_rows(older, newer, items, fahrenheit=False):
    rows = ""
    for index in range(older, newer, -1):
        month, slot = sample_of_index(index)
        if validation(slot) in (0, 8):
            continue
        rows += "".join(item_text(item, index, fahrenheit) + "\t" for item in items) + "\n"
    return rows


def expected_location(older, newer, items, name=PLACE):
    header = "".join(HEADERS[ITEMS.index(item)] for item in items)
    header = header[:-2] + ". "
    return ("\n\nData for %s follows.\n\n" % name +
            "Oldest sample is first. Order of data (left to right) is:\n" + header + "\n" +
            expected_rows(older, newer, items) + "-" * 120)


def all_files(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[path] = (f.read(), os.stat(path).st_mtime_ns)
    return found


class ExportAndQueryCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.profile = os.path.join(cls.work, "profile")
        write_month(cls.profile, 2026, 2, FEBRUARY_SLOTS, FEBRUARY_SLOTS,
                    seconds(2026, 2, 28, 23, 46))
        write_month(cls.profile, 2026, 3, 31 * 96, NOW_SLOT + 1, LAST_READING)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def nivostat(self, *arguments, settings=()):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        env["TZ"] = "Europe/London"
        command = [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile,
                   "--resources", os.environ["NIVO_RESOURCES_DIR"], "--clock", CLOCK,
                   "--set", "Location1=" + PLACE]
        for setting in settings:
            command += ["--set", setting]
        return subprocess.run(command + list(arguments), env=env, capture_output=True,
                              timeout=120)

    def test_export_to_a_file_and_to_standard_output(self):
        # (name, arguments, settings, items, location sections)
        rows = [
            ("one morning, everything, into a file", ["--from", "2026-03-05T06:00",
             "--to", "05-Mar-2026 at 08:00", "--locations", "1"], [], ITEMS, [(16, 8)]),
            ("across the month boundary", ["--from", "28-Feb-2026 at 22:00",
             "--to", "01-Mar-2026, 02:00", "--locations", "1", "--items",
             "Pressure,time,temperature"], [], ["time", "temperature", "pressure"], [(432, 416)]),
            ("words for the range, places by their setting", ["--from", "3 hours ago",
             "--to", "now", "--items", "conditions"], ["exportLocationMenu=0"],
             ["conditions"], [(12, 0)]),
        ]
        for name, arguments, settings, items, sections in rows:
            for output in (True, False):
                with self.subTest(name, output=output):
                    before = all_files(os.path.join(self.profile, "data"))
                    path = os.path.join(self.work, "export.txt")
                    if os.path.exists(path):
                        os.remove(path)
                    run = self.nivostat("export", *arguments,
                                        *(["--output", path] if output else []),
                                        settings=settings)
                    self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
                    # A cron job mails what it prints: nothing but the export.
                    self.assertEqual(run.stderr, b"")
                    if output:
                        self.assertEqual(run.stdout, b"")
                        with open(path, "rb") as f:
                            text = f.read().decode("utf-8")
                    else:
                        text = run.stdout.decode("utf-8")
                    first, rest = text.split("\n", 1)
                    self.assertRegex(first, r"^Nivo Data Export created at 10:07:0\d 05-Mar-26$")
                    expected = "\n" + "".join(expected_location(older, newer, items)
                                              for older, newer in sections)
                    self.assertEqual(rest, expected)
                    # Read beside a running program: nothing on disk changes or appears.
                    self.assertEqual(all_files(os.path.join(self.profile, "data")), before)

    def test_export_in_the_users_units_without_headers(self):
        run = self.nivostat("export", "--from", "2026-03-05T06:00", "--to", "2026-03-05T08:00",
                            "--locations", "1", "--items", "temperature,time",
                            settings=["temperatureUnitsMenu=1", "exportShowHeaderCheckBox=NO",
                                      "exportShowLocationCheckBox=NO"])
        self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
        rest = run.stdout.decode("utf-8").split("\n", 2)[2]
        self.assertEqual(rest, expected_rows(16, 8, ["time", "temperature"], fahrenheit=True))
        # --set for a command is not stored.
        config = os.path.join(self.profile, "config", "Nivostat", "Nivostat.conf")
        if os.path.exists(config):
            with open(config, encoding="utf-8") as f:
                self.assertNotIn("temperatureUnitsMenu", f.read())

    def test_places_not_in_use_and_places_without_history(self):
        run = self.nivostat("export", "--from", "2026-03-05T09:00", "--to", "2026-03-05T10:00",
                            "--locations", "7", "--items", "temperature",
                            settings=["Location2=Nowhere", "Location3InUse=NO"])
        self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
        rest = run.stdout.decode("utf-8").split("\n", 1)[1]
        self.assertEqual(rest, "\n" + expected_location(4, 0, ["temperature"]) +
                         expected_location(4, 0, ["temperature"], "Nowhere").replace(
                             expected_rows(4, 0, ["temperature"]), ""))

    def test_empty_range_prints_the_reason(self):
        path = os.path.join(self.work, "never.txt")
        run = self.nivostat("export", "--from", "now", "--to", "yesterday", "--output", path)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertEqual(run.stdout, b"Can't export yet, date range is not sensible.\n")
        self.assertFalse(os.path.exists(path))

    def test_unwritable_output_fails_with_the_path(self):
        path = os.path.join(self.work, "no such folder", "export.txt")
        run = self.nivostat("export", "--from", "yesterday", "--to", "now", "--output", path)
        self.assertEqual(run.returncode, 1)
        self.assertIn(path, run.stderr.decode())
        self.assertIn("Data export failed.", run.stderr.decode())

    def highest(self, older, newer, highest=True):
        best = None
        for index in range(newer, older + 1):
            month, slot = sample_of_index(index)
            if validation(slot) != 4:
                continue
            value = float32(values(slot)["temperature_C"])
            if best is None or (value > best[0] if highest else value < best[0]):
                best = (value, index)
        return best

    def test_query_sentences(self):
        high = self.highest(16, 8)
        low = self.highest(432, 416, highest=False)
        measured = [sample_of_index(i)[1] for i in range(8, 16)
                    if validation(sample_of_index(i)[1]) == 4]
        total = sum(float32(values(slot)["precipitation_mm"]) for slot in measured) * 0.25
        average = sum(float32(values(slot)["pressure_mB"]) for slot in measured) / len(measured)
        rows = [
            (["highest", "temperature", "--from", "2026-03-05T06:00", "--to", "2026-03-05T08:00"],
             "The highest temperature recorded for %s over the above date range is %.1f °C on "
             "%s." % (PLACE, high[0], time_text(high[1]))),
            (["lowest", "temperature", "--from", "28-Feb-2026 at 22:00", "--to",
              "01-Mar-2026, 02:00"],
             "The lowest temperature recorded for %s over the above date range is %.1f °C on "
             "%s." % (PLACE, low[0], time_text(low[1]))),
            (["average", "pressure", "--from", "2026-03-05T06:00", "--to", "2026-03-05T08:00"],
             "The average pressure for %s over the above date range is %.1f mBar." %
             (PLACE, average)),
            (["total", "precipitation", "--from", "4 hours ago", "--to", "2 hours ago"],
             "The total precipitation recorded for %s over the above date range is %.2f mm." %
             (PLACE, total)),
            (["highest", "temperature", "--from", "2026-03-05T08:00", "--to", "2026-03-05T06:00"],
             "No temperature was measured for %s over the above date range." % PLACE),
        ]
        for arguments, sentence in rows:
            with self.subTest(" ".join(arguments[:2])):
                run = self.nivostat("query", arguments[0], arguments[1], "--location", "1",
                                    *arguments[2:])
                self.assertEqual(run.returncode, 0, run.stderr.decode()[-2000:])
                self.assertEqual(run.stdout.decode("utf-8"), sentence + "\n")

    def test_output_into_the_data_folder_is_refused(self):
        data = os.path.join(self.profile, "data", "Nivostat", "NivoData")
        month = os.path.join(data, "Location1", "2026", "3_Nivo_Data.xml")
        with open(month, "rb") as f:
            before = f.read()
        for path in (month, os.path.join(data, "Location1", "..", "Location1", "2026", "x.txt")):
            with self.subTest(path):
                run = self.nivostat("export", "--from", "yesterday", "--to", "now",
                                    "--output", path)
                self.assertEqual(run.returncode, 2, run.stderr.decode())
                self.assertIn("inside the data folder", run.stderr.decode())
        with open(month, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_a_file_as_the_profile_is_a_bad_argument(self):
        not_a_folder = os.path.join(self.work, "a file")
        with open(not_a_folder, "w") as f:
            f.write("x")
        run = subprocess.run([os.environ["NIVO_EXECUTABLE"], "--profile", not_a_folder,
                              "export", "--from", "yesterday", "--to", "now"],
                             capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 2, run.stderr.decode())
        self.assertIn("is a file, not a folder", run.stderr.decode())
        self.assertEqual(run.stdout, b"")

    def test_bad_arguments_exit_2_naming_the_argument(self):
        rows = [
            (["export", "--from", "banana", "--to", "now"], "--from: 'banana'"),
            (["export", "--from", "yesterday"], "--to is missing"),
            (["export", "--from", "yesterday", "--to", "now", "--locations", "8"], "--locations"),
            (["export", "--from", "yesterday", "--to", "now", "--items", "wind"],
             "--items: 'wind'"),
            (["export", "--from", "yesterday", "--to", "now", "--colour", "red"], "'--colour'"),
            (["query", "median", "temperature", "--location", "1", "--from", "yesterday",
              "--to", "now"], "'median'"),
            (["query", "total", "temperature", "--location", "1", "--from", "yesterday",
              "--to", "now"], "precipitation only"),
            (["query", "highest", "temperature", "--location", "4", "--from", "yesterday",
              "--to", "now"], "--location: '4'"),
            (["query", "highest", "temperature", "--location", "1", "--from", "yesterday",
              "--to", "13:99"], "--to: '13:99'"),
        ]
        for arguments, named in rows:
            with self.subTest(" ".join(arguments)):
                run = self.nivostat(*arguments)
                self.assertEqual(run.returncode, 2, run.stderr.decode())
                lines = run.stderr.decode().strip().split("\n")
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(named, lines[0])
                self.assertEqual(run.stdout, b"")


DECODER = r'''#!/usr/bin/python3
import sys
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Fixture station"\n')
elif mode == "-W":
    sys.stdout.write("\r\nOBS.temperature: 7.5\r\nOBS.dewpoint: 1.5\r\nOBS.pressure: 1012.5\r\n"
                     "OBS.windspeed: 9\r\nOBS.winddirection: 315\r\n"
                     'OBS.currentconditions: "Fair"\r\n')
'''


class BesideARunningProgram(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, decoders = resources_without_decoders(self.work)
        write_decoder(decoders, "fixture_station.py", DECODER)
        self.profile = os.path.join(self.work, "profile")
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env["TZ"] = "Europe/London"
        self.settings = ["--set", "Location1=" + PLACE,
                         "--set", "Location1decoderName=Fixture station",
                         "--set", "Location1decoderName2=",
                         "--set", "Location2InUse=NO", "--set", "Location3InUse=NO"]

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def first_reading(self, month_file, deadline):
        while time.monotonic() < deadline:
            try:
                with open(month_file, "rb") as f:
                    samples = plistlib.load(f)["sampleArray"]
                for sample in samples:
                    if sample.get("validation") == 4:
                        return sample
            except (OSError, plistlib.InvalidFileException):
                pass
            time.sleep(0.2)
        return None

    def test_query_while_the_program_records_on_the_same_profile(self):
        program = subprocess.Popen(
            [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile", self.profile,
             "--resources", self.resources, "--clock", "2026-03-05T10:00:00"] + self.settings,
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            month_file = os.path.join(self.profile, "data", "Nivostat", "NivoData", "Location1",
                                      "2026", "3_Nivo_Data.xml")
            reading = self.first_reading(month_file, time.monotonic() + 60)
            self.assertIsNotNone(reading, "the program stored no reading")
            # The command's clock where the program's is now: a few seconds after its reading.
            now = datetime.datetime.fromtimestamp(reading["time_of_sample"] + REFERENCE + 5,
                                                  LONDON)
            run = subprocess.run(
                [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile, "--resources",
                 self.resources, "--clock", now.strftime("%Y-%m-%dT%H:%M:%S")] + self.settings +
                ["query", "highest", "temperature", "--location", "1", "--from", "09:00",
                 "--to", "now"],
                env=self.env, capture_output=True, timeout=120)
            self.assertEqual(run.returncode, 0, run.stderr.decode())
            self.assertEqual(run.stdout.decode("utf-8"),
                             "The highest temperature recorded for %s over the above date range "
                             "is 7.5 °C on 05-Mar-2026 at 10:00.\n" % PLACE)
            self.assertIsNone(program.poll(), "the program stopped beside the command")
        finally:
            program.terminate()
            _, errors = program.communicate(timeout=120)
        self.assertEqual(program.returncode, 0, errors.decode()[-3000:])


if __name__ == "__main__":
    unittest.main()
