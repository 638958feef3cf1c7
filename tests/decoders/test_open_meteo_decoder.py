#!/usr/bin/env python3
"""The Open-Meteo decoder against a loopback server serving recorded Open-Meteo answers."""

import unittest

from decoder_support import (OPEN_METEO, AnswerServer, Reply, answer, decoder_env, frame,
                             normalise, read_lookup, read_number, read_text, run_decoder)


def forecast_routes(name):
    return {"/v1/forecast": Reply(answer(name))}


class WeatherTest(unittest.TestCase):
    def run_weather(self, fixture, source="55.8642,-4.2518"):
        with AnswerServer(forecast_routes(fixture)) as server:
            run = run_decoder(OPEN_METEO, ["-W", source], decoder_env(server.url))
            return run, server.requests

    def test_frame_of_a_full_answer(self):
        run, requests = self.run_weather("open_meteo_forecast_glasgow.json")
        self.assertEqual(run.returncode, 0, run.stderr)
        # 0.30 mm in the 15 minutes before the reading is 1.2 mm per hour.
        self.assertEqual(run.stdout, frame(
            "OBS.temperature: 7.4",
            "OBS.dewpoint: 5.1",
            "OBS.pressure: 1008.3",
            "OBS.precipitation: 1.20",
            "OBS.windspeed: 18.7",
            "OBS.winddirection: 245",
            'OBS.currentconditions:"Light Rain Showers"'))
        self.assertEqual(len(requests), 1)
        query = requests[0][1]
        self.assertEqual(query["latitude"], "55.8642")
        self.assertEqual(query["longitude"], "-4.2518")
        self.assertEqual(query["wind_speed_unit"], "kmh")
        self.assertEqual(set(query["current"].split(",")), {
            "temperature_2m", "dew_point_2m", "pressure_msl", "precipitation", "wind_speed_10m",
            "wind_direction_10m", "weather_code"})

    def test_program_reads_every_value(self):
        run, _ = self.run_weather("open_meteo_forecast_glasgow.json")
        text = normalise(run.stdout.decode("ascii"))
        self.assertEqual(read_number(text, "OBS.temperature:"), 7.4)
        self.assertEqual(read_number(text, "OBS.winddirection:"), 245)
        self.assertEqual(read_text(text, "OBS.currentconditions:")[0], "Light Rain Showers")

    def test_answer_in_other_units_is_converted(self):
        run, _ = self.run_weather("open_meteo_forecast_imperial.json", "37.3230,-122.0322")
        self.assertEqual(run.returncode, 0, run.stderr)
        # 23 F = -5 C, -4 F = -20 C, 0.02 inch in 15 min = 2.032 mm/h, 10 mph = 16.09 km/h,
        # a wind from 360 degrees is from 0.
        self.assertEqual(run.stdout, frame(
            "OBS.temperature: -5.0",
            "OBS.dewpoint: -20.0",
            "OBS.pressure: 1021.0",
            "OBS.precipitation: 2.03",
            "OBS.windspeed: 16.1",
            "OBS.winddirection: 0",
            'OBS.currentconditions:"Partly Cloudy"'))

    def test_values_not_delivered_are_not_printed(self):
        # Dew point null, no precipitation, a wind unit nobody knows, an unknown weather code;
        # -0.04 rounds to 0.0, never to -0.0.
        run, _ = self.run_weather("open_meteo_forecast_partial.json", "-33.8688,151.2093")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, frame(
            "OBS.temperature: 0.0",
            "OBS.pressure: 1015.2",
            "OBS.winddirection: 90"))

    def test_failures_print_no_frame(self):
        cases = [
            # (name, routes, arguments)
            ("no argument", forecast_routes("open_meteo_forecast_glasgow.json"), ["-W"]),
            ("garbage coordinates", forecast_routes("open_meteo_forecast_glasgow.json"),
             ["-W", "Glasgow"]),
            ("latitude out of range", forecast_routes("open_meteo_forecast_glasgow.json"),
             ["-W", "95,10"]),
            ("not a number", forecast_routes("open_meteo_forecast_glasgow.json"), ["-W", "nan,1"]),
            ("HTTP 500", {"/v1/forecast": Reply(b"oops", 500, "text/plain")},
             ["-W", "55.8642,-4.2518"]),
            ("HTTP 400 with a reason",
             {"/v1/forecast": Reply(answer("open_meteo_error.json"), 400)},
             ["-W", "55.8642,-4.2518"]),
            ("bad JSON", {"/v1/forecast": Reply(b'{"current": {"temperature_2m": 7.4')},
             ["-W", "55.8642,-4.2518"]),
            ("JSON that is not an object", {"/v1/forecast": Reply(b"[1, 2]")},
             ["-W", "55.8642,-4.2518"]),
            ("only nulls", forecast_routes("open_meteo_forecast_empty.json"),
             ["-W", "55.8642,-4.2518"]),
            ("unknown mode", forecast_routes("open_meteo_forecast_glasgow.json"), ["-X", "1,1"]),
        ]
        for name, routes, args in cases:
            with self.subTest(name), AnswerServer(routes) as server:
                run = run_decoder(OPEN_METEO, args, decoder_env(server.url))
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.strip())

    def test_server_that_never_answers(self):
        for name, reply in (("hanging", Reply(hang=True)), ("dripping", Reply(drip=True))):
            with self.subTest(name), AnswerServer({"/v1/forecast": reply}) as server:
                run = run_decoder(OPEN_METEO, ["-W", "55.8642,-4.2518"],
                                  decoder_env(server.url, NIVO_DECODER_TIMEOUT="1.5"), timeout=30)
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")
                self.assertIn(b"gave up after 1.5 seconds", run.stderr)

    def test_system_proxy_is_used(self):
        # The loopback server plays the proxy: it sees the absolute address of the real site.
        with AnswerServer(forecast_routes("open_meteo_forecast_glasgow.json")) as proxy:
            env = decoder_env(None, http_proxy=proxy.url,
                              NIVO_OPEN_METEO_URL="http://api.open-meteo.invalid/v1/forecast")
            run = run_decoder(OPEN_METEO, ["-W", "55.8642,-4.2518"], env)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"OBS.temperature: 7.4\r\n", run.stdout)
        self.assertTrue(
            proxy.requests[0][0].startswith("http://api.open-meteo.invalid/v1/forecast?"))

    def test_loopback_service_bypasses_the_proxy(self):
        env_proxy = {"http_proxy": "http://127.0.0.1:9"}  # nothing listens there
        with AnswerServer(forecast_routes("open_meteo_forecast_glasgow.json")) as server:
            run = run_decoder(OPEN_METEO, ["-W", "55.8642,-4.2518"],
                              decoder_env(server.url, **env_proxy))
        self.assertEqual(run.returncode, 0, run.stderr)


class LookupTest(unittest.TestCase):
    def lookup(self, fixture, text):
        with AnswerServer({"/v1/search": Reply(answer(fixture))}) as server:
            run = run_decoder(OPEN_METEO, ["-L", text], decoder_env(server.url))
            return run, server.requests

    def test_one_group_per_place(self):
        run, requests = self.lookup("open_meteo_geocoding_glasgow.json", '"Glasgow"')
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, frame(
            'service:"Open-Meteo"', 'location:"Glasgow, Scotland, United Kingdom"',
            'url:"55.8651,-4.2576"',
            'service:"Open-Meteo"', 'location:"Glasgow, Kentucky, United States"',
            'url:"36.9959,-85.9119"',
            'service:"Open-Meteo"', 'location:"Glasgow, Montana, United States"',
            'url:"48.1970,-106.6367"'))
        self.assertEqual(requests[0][1]["name"], "Glasgow")  # the quotes are not searched for

    def test_search_text_with_spaces_and_names_outside_ascii(self):
        run, requests = self.lookup("open_meteo_geocoding_zurich.json", '"Zurich old town"')
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(requests[0][1]["name"], "Zurich old town")
        rows = read_lookup(normalise(run.stdout.decode("ascii")))
        # A place without coordinates is left out; quotes inside a name cannot end the text.
        self.assertEqual(rows, [
            ("Open-Meteo", "Zurich, Switzerland", "47.3667,8.5500"),
            ("Open-Meteo", "Zurich 'Altstadt', Schweiz", "47.3700,8.5400"),
        ])

    def test_no_match_and_failures(self):
        cases = [
            ("no match", {"/v1/search": Reply(answer("open_meteo_geocoding_none.json"))},
             ['"Xyzzyville"']),
            ("empty search", {"/v1/search": Reply(answer("open_meteo_geocoding_glasgow.json"))},
             ['""']),
            ("HTTP 500", {"/v1/search": Reply(b"", 500)}, ['"Glasgow"']),
            ("bad JSON", {"/v1/search": Reply(b"<html>")}, ['"Glasgow"']),
        ]
        for name, routes, args in cases:
            with self.subTest(name), AnswerServer(routes) as server:
                run = run_decoder(OPEN_METEO, ["-L"] + args, decoder_env(server.url))
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")


if __name__ == "__main__":
    unittest.main()
