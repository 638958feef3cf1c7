#!/usr/bin/env python3
"""The offline simulated station: the frame, determinism, and weather that behaves like weather."""

import datetime
import importlib.util
import os
import re
import sys
import unittest

from decoder_support import (DECODER_DIR, METAR, OPEN_METEO, SIMULATED, decoder_env, frame,
                             normalise, read_lookup, read_number, read_text, run_decoder)

KEYS = ["OBS.temperature", "OBS.dewpoint", "OBS.pressure", "OBS.precipitation", "OBS.windspeed",
        "OBS.winddirection"]
LINE = re.compile(rb"^(OBS\.[a-z]+): (-?\d+\.\d+|\d+)$|^OBS\.currentconditions:\"[A-Za-z ]+\"$")


def load_station_module():
    sys.dont_write_bytecode = True  # nothing may be left in the decoder folder
    spec = importlib.util.spec_from_file_location(
        "simulated_station", os.path.join(DECODER_DIR, "simulated_station.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def at(text):
    return datetime.datetime.fromisoformat(text).replace(tzinfo=datetime.timezone.utc).timestamp()


class FrameTest(unittest.TestCase):
    def weather(self, seed, when):
        return run_decoder(SIMULATED, ["-W", seed], decoder_env(NIVO_SIMULATED_TIME=when))

    def test_frame_has_every_key(self):
        run = self.weather("55.8642,-4.2518", "2026-12-18T09:00:00Z")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.startswith(b"\r\nOBS.temperature: "))
        self.assertTrue(run.stdout.endswith(b"\r\n"))
        lines = run.stdout.split(b"\r\n")[1:-1]
        self.assertEqual(len(lines), 7)
        for line in lines:
            self.assertRegex(line, LINE)
        text = normalise(run.stdout.decode("ascii"))
        for key in KEYS:
            self.assertIsNotNone(read_number(text, key + ":"), key)
        self.assertTrue(read_text(text, "OBS.currentconditions:")[0])

    def test_same_seed_and_time_give_the_same_reading(self):
        first = self.weather("Glasgow", "2026-12-18T09:00:00Z").stdout
        self.assertEqual(self.weather("Glasgow", "2026-12-18T09:00:00Z").stdout, first)
        # The same instant written with an offset, or without one (read as UTC).
        self.assertEqual(self.weather("Glasgow", "2026-12-18T10:00:00+01:00").stdout, first)
        self.assertEqual(self.weather("Glasgow", "2026-12-18T09:00:00").stdout, first)
        self.assertNotEqual(self.weather("Glasgow", "2026-12-18T15:00:00Z").stdout, first)
        self.assertNotEqual(self.weather("Sydney", "2026-12-18T09:00:00Z").stdout, first)

    def lookup(self, text):
        run = run_decoder(SIMULATED, ["-L", '"%s"' % text], decoder_env())
        return run, read_lookup(normalise(run.stdout.decode("ascii")))

    def test_lookup_finds_real_places(self):
        run, rows = self.lookup("Glasgow")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, frame('service:"Simulated station"',
                                           'location:"Glasgow, United Kingdom"',
                                           'url:"55.8642,-4.2518"'))
        # The address is the place's position, which the weather run reads as its climate.
        seed_run = self.weather(rows[0][2], "2026-12-18T09:00:00Z")
        self.assertEqual(seed_run.returncode, 0)

    def test_lookup_table(self):
        for text, places in (
                ("glasgow", ["Glasgow, United Kingdom"]),
                ("Z\u00fcrich", ["Zurich, Switzerland"]),
                ("cape town", ["Cape Town, South Africa"]),
                # A place's own name first, then those of the country.
                ("new york", ["New York, New York, United States"]),
                ("Kingdom", ["Glasgow, United Kingdom", "Edinburgh, United Kingdom",
                             "London, United Kingdom", "Manchester, United Kingdom"])):
            with self.subTest(text):
                run, rows = self.lookup(text)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual([row[1] for row in rows], places)
                for row in rows:
                    self.assertEqual(row[0], "Simulated station")
                    self.assertRegex(row[2], r"^-?\d+\.\d{4},-?\d+\.\d{4}$")

    def test_lookup_of_a_place_not_in_the_list_finds_nothing(self):
        run, rows = self.lookup("Atlantis")
        self.assertEqual(run.returncode, 1)
        self.assertEqual(rows, [])
        self.assertEqual(run.stdout, b"")
        self.assertIn(b"Atlantis".lower(), run.stderr.lower())

    def test_at_most_ten_places(self):
        run, rows = self.lookup("a")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(len(rows), 10)

    def test_bad_input(self):
        for name, args, env in (
                ("no argument", ["-W"], {}),
                ("empty seed", ["-W", ""], {}),
                ("bad time", ["-W", "Glasgow"], {"NIVO_SIMULATED_TIME": "yesterday"}),
                ("empty search", ["-L", '""'], {})):
            with self.subTest(name):
                run = run_decoder(SIMULATED, args, decoder_env(**env))
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.strip())


class IdentityTest(unittest.TestCase):
    def test_every_decoder_identifies_itself(self):
        # The names are the ones the default settings refer to.
        stations = [("ecowitt_decoder.py", "Ecowitt gateway decoder"),
                    ("weatherlink_live_decoder.py", "WeatherLink Live decoder"),
                    ("json_station_decoder.py", "JSON station decoder")]
        for decoder, name in ((OPEN_METEO, "Open-Meteo decoder"), (METAR, "METAR decoder"),
                              (SIMULATED, "Simulated station")) + tuple(
                (os.path.join(DECODER_DIR, file_name), name) for file_name, name in stations):
            with self.subTest(name):
                run = run_decoder(decoder, ["-V"], {"PATH": "/usr/bin:/bin"})
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(run.stdout.startswith(
                    frame("protocolversion: 1", 'decodername:"%s"' % name)))
                text = normalise(run.stdout.decode("ascii"))
                self.assertEqual(read_number(text, "protocolversion:"), 1)
                self.assertEqual(read_text(text, "decodername:")[0], name)
                for key in ("authorname:", "decoderversionnumber:", "decodercomment:"):
                    self.assertTrue(read_text(text, key)[0], key)

    def test_helper_module_is_not_an_executable(self):
        # Nivostat registers every executable in the folder.
        executables = sorted(n for n in os.listdir(DECODER_DIR)
                             if os.access(os.path.join(DECODER_DIR, n), os.X_OK)
                             and os.path.isfile(os.path.join(DECODER_DIR, n)))
        self.assertEqual(executables,
                         ["ecowitt_decoder.py", "json_station_decoder.py", "metar_decoder.py",
                          "open_meteo_decoder.py", "simulated_station.py",
                          "weatherlink_live_decoder.py"])


class WeatherBehaviourTest(unittest.TestCase):
    """Thirty days of readings every 15 minutes, computed in-process."""

    @classmethod
    def setUpClass(cls):
        module = load_station_module()
        cls.start = at("2026-01-05T00:00:00")
        cls.glasgow = module.Station("55.8642,-4.2518")
        cls.sydney = module.Station("-33.8688,151.2093")
        cls.days = 30
        cls.readings = {
            name: [station.reading(cls.start + i * 900) for i in range(cls.days * 96)]
            for name, station in (("glasgow", cls.glasgow), ("sydney", cls.sydney))}

    def test_values_are_plausible(self):
        for name, readings in self.readings.items():
            with self.subTest(name):
                for r in readings:
                    self.assertTrue(-40 < r["temperature"] < 45)
                    self.assertLessEqual(r["dewpoint"], r["temperature"] + 1e-9)
                    self.assertTrue(960 < r["pressure"] < 1050)
                    self.assertTrue(0 <= r["windspeed"] < 120)
                    self.assertTrue(0 <= r["winddirection"] < 360)
                    self.assertGreaterEqual(r["precipitation"], 0)

    def test_weather_varies_slowly(self):
        for name, readings in self.readings.items():
            with self.subTest(name):
                for a, b in zip(readings, readings[1:]):
                    self.assertLess(abs(a["temperature"] - b["temperature"]), 1.0)
                    self.assertLess(abs(a["pressure"] - b["pressure"]), 1.5)

    def test_afternoons_are_warmer_than_nights(self):
        # Glasgow keeps UTC as its solar time give or take 17 minutes; 15:00 against 04:00.
        readings = self.readings["glasgow"]
        warmer = sum(readings[d * 96 + 60]["temperature"] > readings[d * 96 + 16]["temperature"]
                     for d in range(self.days))
        self.assertGreater(warmer, self.days * 0.8)

    def test_climate_follows_the_latitude_and_the_season(self):
        def mean(name):
            values = [r["temperature"] for r in self.readings[name]]
            return sum(values) / len(values)
        # January: winter in Glasgow, summer in Sydney.
        self.assertLess(mean("glasgow"), 8)
        self.assertGreater(mean("sydney"), 17)

    def test_showers_now_and_then(self):
        for name, readings in self.readings.items():
            with self.subTest(name):
                wet = [r for r in readings if r["precipitation"] > 0]
                self.assertTrue(0.005 < len(wet) / len(readings) < 0.3)
                self.assertTrue(all("Showers" in r["conditions"] for r in wet))
                dry = [r for r in readings if r["precipitation"] == 0]
                self.assertFalse(any("Showers" in r["conditions"] for r in dry))

    def test_now_is_the_clock_when_no_time_is_given(self):
        run = run_decoder(SIMULATED, ["-W", "x"], decoder_env())
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIsNotNone(read_number(normalise(run.stdout.decode()), "OBS.pressure:"))


if __name__ == "__main__":
    unittest.main()
