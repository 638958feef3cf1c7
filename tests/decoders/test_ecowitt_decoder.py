#!/usr/bin/env python3
"""The Ecowitt gateway decoder against a simulated gateway on loopback: the binary API's live
data, the gateway's page, the discovery, and gateways that are broken or silent."""

import os
import sys
import unittest

from decoder_support import (DECODER_DIR, SOURCE_DIR, decoder_env, frame, normalise,
                             read_lookup, read_number, run_decoder)

sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))
from ecowitt_gateway import Gateway, Values  # noqa: E402

ECOWITT = os.path.join(DECODER_DIR, "ecowitt_decoder.py")


class Weather(unittest.TestCase):
    def weather(self, gateway, source=None, **env):
        source = source or "127.0.0.1:%d" % gateway.api_port
        return run_decoder(ECOWITT, ["-W", source], decoder_env(**env))

    def test_live_data_in_the_record_units(self):
        rows = [
            # name, values, expected frame lines
            ("every sensor", Values(),
             ["OBS.temperature: -3.5", "OBS.dewpoint: -6.1", "OBS.pressure: 1013.2",
              "OBS.precipitation: 1.20", "OBS.windspeed: 11.5", "OBS.winddirection: 359"]),
            # 3.2 m/s is 11.52 km/h; no rain gauge and no wind: those are not received.
            ("no rain gauge, no anemometer", Values(rain_rate=None, windspeed=None,
                                                    direction=None),
             ["OBS.temperature: -3.5", "OBS.dewpoint: -6.1", "OBS.pressure: 1013.2"]),
            ("piezo rain gauge", Values(rain_rate=None, piezo_rain_rate=0.4, temperature=21.7),
             ["OBS.temperature: 21.7", "OBS.dewpoint: -6.1", "OBS.pressure: 1013.2",
              "OBS.precipitation: 0.40", "OBS.windspeed: 11.5", "OBS.winddirection: 359"]),
            ("absolute pressure only", Values(pressure=None, absolute=1001.9),
             ["OBS.temperature: -3.5", "OBS.dewpoint: -6.1", "OBS.pressure: 1001.9",
              "OBS.precipitation: 1.20", "OBS.windspeed: 11.5", "OBS.winddirection: 359"]),
        ]
        for name, values, lines in rows:
            with self.subTest(name), Gateway(values) as gateway:
                run = self.weather(gateway)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, frame(*lines))
                self.assertEqual(gateway.requests, [b"\xff\xff\x27\x03\x2a"])

    def test_program_reads_the_values(self):
        with Gateway() as gateway:
            text = normalise(self.weather(gateway).stdout.decode("ascii"))
        self.assertEqual(read_number(text, "OBS.temperature:"), -3.5)
        self.assertEqual(read_number(text, "OBS.windspeed:"), 11.5)

    def test_an_unknown_item_after_the_weather_keeps_what_was_read(self):
        with Gateway(Values(extra_items=b"\xee\x01\x02")) as gateway:
            run = self.weather(gateway)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"0xEE", run.stderr)
        self.assertIn(b"OBS.temperature: -3.5", run.stdout)

    def test_the_gateway_page(self):
        with Gateway() as gateway:
            run = self.weather(gateway, gateway.page_url)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, frame(
            "OBS.temperature: -3.5", "OBS.dewpoint: -6.1", "OBS.pressure: 1013.2",
            "OBS.precipitation: 1.20", "OBS.windspeed: 11.5", "OBS.winddirection: 359"))

    def test_failures_print_no_frame(self):
        rows = [("bad checksum", dict(corrupt=True), 0),
                ("silent gateway", dict(silent=True), 0),
                ("nothing listening", {}, 1)]
        for name, options, closed in rows:
            with self.subTest(name), Gateway(**options) as gateway:
                source = "127.0.0.1:%d" % (gateway.discovery_port if closed else gateway.api_port)
                run = self.weather(gateway, source, NIVO_DECODER_TIMEOUT="2")
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr)
                # Within its time limit, however the gateway behaves.
                self.assertLess(run.seconds, 10)


class Lookup(unittest.TestCase):
    def test_a_typed_address_and_the_discovery(self):
        with Gateway() as gateway:
            address = "127.0.0.1:%d" % gateway.api_port
            by_address = run_decoder(ECOWITT, ["-L", '"%s"' % address], decoder_env())
            discovery = run_decoder(ECOWITT, ["-L", '"ecowitt"'], decoder_env(
                NIVO_ECOWITT_DISCOVERY="127.0.0.1:%d" % gateway.discovery_port,
                NIVO_ECOWITT_DISCOVERY_SECONDS="1"))
        self.assertEqual(by_address.returncode, 0, by_address.stderr)
        self.assertEqual(read_lookup(normalise(by_address.stdout.decode("ascii"))),
                         [("Ecowitt gateway", "Ecowitt gateway at 127.0.0.1", address)])
        self.assertEqual(discovery.returncode, 0, discovery.stderr)
        self.assertEqual(read_lookup(normalise(discovery.stdout.decode("ascii"))),
                         [("Ecowitt gateway", "GW1100B-WIFI1F2A at 127.0.0.1", address)])

    def test_a_place_name_finds_nothing_without_asking_the_network(self):
        for text in ["Glasgow", "St. Andrews", "x"]:
            with self.subTest(text):
                run = run_decoder(ECOWITT, ["-L", '"%s"' % text], decoder_env())
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout, b"")


if __name__ == "__main__":
    unittest.main()
