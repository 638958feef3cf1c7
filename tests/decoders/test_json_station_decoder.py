#!/usr/bin/env python3
"""The JSON station decoder: a mapping file of the user's, a loopback server serving a
station's JSON, each quantity converted by its unit; bad mappings refused with their reason."""

import json
import os
import shutil
import tempfile
import unittest

from decoder_support import (DECODER_DIR, AnswerServer, Reply, decoder_env, frame, normalise,
                             read_lookup, run_decoder)

JSON_STATION = os.path.join(DECODER_DIR, "json_station_decoder.py")
DOCUMENT = {"outdoor": {"temp": 23.0, "dew": "10.5"}, "baro": {"sea_level": 29.92},
            "wind": {"speed": 4.0, "dir": 370}, "rain": {"rate": 0.1},
            "sensors": [{"temp": 296.15}], "summary": "Dry \"and\" bright"}
FULL = {"temperature": {"path": "outdoor.temp", "unit": "F"},
        "dewpoint": {"path": "outdoor.dew"},
        "pressure": {"path": "baro.sea_level", "unit": "inHg"},
        "windspeed": {"path": "wind.speed", "unit": "m/s"},
        "winddirection": {"path": "wind.dir"},
        "precipitation": {"path": "rain.rate", "unit": "in/h"},
        "conditions": {"path": "summary"}}


class JsonStation(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def mapping(self, url, quantities, name="Garden station", file_name="garden.json"):
        path = os.path.join(self.work, file_name)
        with open(path, "w") as f:
            json.dump({"name": name, "url": url, "quantities": quantities}, f)
        return path

    def weather(self, quantities, reply=None, **env):
        reply = reply or Reply(json.dumps(DOCUMENT).encode())
        with AnswerServer({"/weather.json": reply}) as server:
            path = self.mapping(server.url + "/weather.json", quantities)
            return run_decoder(JSON_STATION, ["-W", path], decoder_env(**env))

    def test_quantities_converted_by_their_units(self):
        rows = [
            # 23 F = -5 C; 29.92 inHg = 1013.2 hPa; 4 m/s = 14.4 km/h; 370 degrees = 10;
            # 0.1 in/h = 2.54 mm/h; a quoted number is read; quotes leave the text.
            ("every quantity", FULL,
             ["OBS.temperature: -5.0", "OBS.dewpoint: 10.5", "OBS.pressure: 1013.2",
              "OBS.precipitation: 2.54", "OBS.windspeed: 14.4", "OBS.winddirection: 10",
              "OBS.currentconditions:\"Dry 'and' bright\""]),
            ("a list index and kelvin", {"temperature": {"path": "sensors[0].temp", "unit": "K"}},
             ["OBS.temperature: 23.0"]),
            # A path that finds nothing: that quantity is not received.
            ("a missing value", {"temperature": {"path": "outdoor.temp", "unit": "F"},
                                 "pressure": {"path": "baro.station"}},
             ["OBS.temperature: -5.0"]),
        ]
        for name, quantities, lines in rows:
            with self.subTest(name):
                run = self.weather(quantities)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, frame(*lines))

    def test_failures_print_no_frame(self):
        rows = [("unknown unit", {"temperature": {"path": "outdoor.temp", "unit": "R"}}, None),
                ("unknown quantity", {"humidex": {"path": "x"}}, None),
                ("no path", {"temperature": {"unit": "C"}}, None),
                ("nothing found", {"temperature": {"path": "nowhere"}}, None),
                ("a silent station", FULL, Reply(hang=True)),
                ("not JSON", FULL, Reply(b"<html>", content_type="text/html"))]
        for name, quantities, reply in rows:
            with self.subTest(name):
                run = self.weather(quantities, reply, NIVO_DECODER_TIMEOUT="2")
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr)
                self.assertLess(run.seconds, 10)

    def test_mapping_refused_without_an_http_url(self):
        path = self.mapping("file:///etc/passwd", FULL)
        run = run_decoder(JSON_STATION, ["-W", path], decoder_env())
        self.assertEqual(run.returncode, 1)
        self.assertIn(b"http or https", run.stderr)

    def test_lookup_by_file_and_by_name(self):
        folder = os.path.join(self.work, "config", "Nivostat", "JSONStations")
        os.makedirs(folder)
        path = self.mapping("http://192.168.1.20/weather.json", FULL, file_name="garden.json")
        named = os.path.join(folder, "shed.json")
        shutil.copy(path, named)
        env = decoder_env(XDG_CONFIG_HOME=os.path.join(self.work, "config"))
        for text, url in [(path, path), ("shed", named)]:
            with self.subTest(text):
                run = run_decoder(JSON_STATION, ["-L", '"%s"' % text], env)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(read_lookup(normalise(run.stdout.decode("ascii"))),
                                 [("JSON station", "Garden station", url)])
        run = run_decoder(JSON_STATION, ["-L", '"Glasgow"'], env)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, b"")


if __name__ == "__main__":
    unittest.main()
