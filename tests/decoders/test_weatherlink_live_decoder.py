#!/usr/bin/env python3
"""The WeatherLink Live decoder against a loopback server answering /v1/current_conditions as
the WeatherLink Live local API documents it (Fahrenheit, mph, inches of mercury, rain in tips of
the collector)."""

import json
import os
import unittest

from decoder_support import (DECODER_DIR, AnswerServer, Reply, decoder_env, frame, normalise,
                             read_lookup, run_decoder)

WEATHERLINK = os.path.join(DECODER_DIR, "weatherlink_live_decoder.py")


def iss(txid=1, temp=62.7, dew_point=50.0, wind_speed_last=5.0, wind_dir_last=270,
        rain_rate_last=3, rain_size=2):
    return {"lsid": 48308 + txid, "data_structure_type": 1, "txid": txid, "temp": temp,
            "hum": 63.1, "dew_point": dew_point, "wet_bulb": None, "heat_index": temp,
            "wind_chill": temp, "wind_speed_last": wind_speed_last,
            "wind_dir_last": wind_dir_last, "wind_speed_avg_last_1_min": 4.0,
            "rain_size": rain_size, "rain_rate_last": rain_rate_last, "rain_rate_hi": 0,
            "rainfall_last_15_min": 0, "rainfall_daily": 12, "solar_rad": 747,
            "uv_index": 5.5, "rx_state": 0, "trans_battery_flag": 0}


BAROMETER = {"lsid": 48306, "data_structure_type": 3, "bar_sea_level": 30.008,
             "bar_trend": -0.012, "bar_absolute": 29.762}
INDOOR = {"lsid": 48307, "data_structure_type": 4, "temp_in": 78.0, "hum_in": 41.1,
          "dew_point_in": 52.8, "heat_index_in": 78.4}


def answer(*records, error=None):
    body = {"data": {"did": "001D0A700002", "ts": 1766016000, "conditions": list(records)},
            "error": error}
    return Reply(json.dumps(body).encode())


def run(reply, args=None, **env):
    with AnswerServer({"/v1/current_conditions": reply}) as server:
        host = server.url[len("http://"):]
        result = run_decoder(WEATHERLINK, args or ["-W", host], decoder_env(**env))
        return result, host, server.requests


class Weather(unittest.TestCase):
    def test_conditions_in_the_record_units(self):
        rows = [
            # 62.7 F = 17.06 C, 50 F = 10 C, 30.008 inHg = 1016.2 hPa, 3 tips of 0.2 mm an
            # hour, 5 mph = 8.05 km/h.
            ("ISS, barometer and indoor", answer(INDOOR, iss(), BAROMETER),
             ["OBS.temperature: 17.1", "OBS.dewpoint: 10.0", "OBS.pressure: 1016.2",
              "OBS.precipitation: 0.60", "OBS.windspeed: 8.0", "OBS.winddirection: 270"]),
            # The wind on a second transmitter; 10 tips of 0.01 inch an hour = 2.54 mm/h; no
            # barometer: no pressure.
            ("wind on its own transmitter",
             answer(iss(wind_speed_last=None, wind_dir_last=None, rain_rate_last=10,
                        rain_size=1),
                    iss(txid=2, temp=None, dew_point=None, wind_speed_last=12.0,
                        wind_dir_last=360, rain_rate_last=None)),
             ["OBS.temperature: 17.1", "OBS.dewpoint: 10.0", "OBS.precipitation: 2.54",
              "OBS.windspeed: 19.3", "OBS.winddirection: 0"]),
            ("a sensor that reports nothing", answer(iss(temp=None, dew_point=None), BAROMETER),
             ["OBS.pressure: 1016.2", "OBS.precipitation: 0.60", "OBS.windspeed: 8.0",
              "OBS.winddirection: 270"]),
        ]
        for name, reply, lines in rows:
            with self.subTest(name):
                result, _, requests = run(reply)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, frame(*lines))
                self.assertEqual([path for path, _ in requests], ["/v1/current_conditions"])

    def test_failures_print_no_frame(self):
        rows = [("an error answer", answer(error={"code": 409, "message": "busy"})),
                ("not JSON", Reply(b"<html>", content_type="text/html")),
                ("a silent station", Reply(hang=True)),
                ("no sensors", answer())]
        for name, reply in rows:
            with self.subTest(name):
                result, _, _ = run(reply, NIVO_DECODER_TIMEOUT="2")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertLess(result.seconds, 10)


class Lookup(unittest.TestCase):
    def test_a_typed_address(self):
        with AnswerServer({"/v1/current_conditions": answer(iss(), BAROMETER)}) as server:
            host = server.url[len("http://"):]
            result = run_decoder(WEATHERLINK, ["-L", '"%s"' % host], decoder_env())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_lookup(normalise(result.stdout.decode("ascii"))),
                         [("Davis WeatherLink Live", "WeatherLink Live at 127.0.0.1", host)])

    def test_a_place_name_finds_nothing(self):
        result = run_decoder(WEATHERLINK, ["-L", '"Glasgow"'], decoder_env())
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main()
