#!/usr/bin/env python3
"""The METAR decoder against a loopback server serving recorded aviationweather.gov answers."""

import unittest

from decoder_support import (METAR, AnswerServer, Reply, answer, decoder_env, frame, normalise,
                             read_lookup, run_decoder)


def metar_routes(report):
    """Serves one raw report for any station, as the real service does for the station asked."""
    return {"/api/data/metar": lambda query: Reply(report.encode("ascii"),
                                                   content_type="text/plain")}


class WeatherTest(unittest.TestCase):
    # (name, raw METAR, expected lines after the empty first line)
    DECODING = [
        ("knots, gusts, showers and cloud",
         "EGPF 180920Z 24015G27KT 210V280 9999 -SHRA FEW012 BKN025CB 07/04 Q1008",
         ["OBS.temperature: 7.0", "OBS.dewpoint: 4.0", "OBS.pressure: 1008.0",
          "OBS.windspeed: 27.8", "OBS.winddirection: 240",
          'OBS.currentconditions:"-SHRA FEW012 BKN025CB"']),
        ("calm wind has no direction", "EGLL 180950Z 00000KT CAVOK 12/M01 Q1030 NOSIG",
         ["OBS.temperature: 12.0", "OBS.dewpoint: -1.0", "OBS.pressure: 1030.0",
          "OBS.windspeed: 0.0", 'OBS.currentconditions:"CAVOK"']),
        ("variable wind has no direction", "LFPG 180930Z VRB03KT 0800 FG VV002 M02/M02 Q1021",
         ["OBS.temperature: -2.0", "OBS.dewpoint: -2.0", "OBS.pressure: 1021.0",
          "OBS.windspeed: 5.6", 'OBS.currentconditions:"FG VV002"']),
        ("metres per second, negative temperatures",
         "UUEE 180930Z 05005MPS 9999 -SHSN OVC010CB M12/M15 Q1002",
         ["OBS.temperature: -12.0", "OBS.dewpoint: -15.0", "OBS.pressure: 1002.0",
          "OBS.windspeed: 18.0", "OBS.winddirection: 50",
          'OBS.currentconditions:"-SHSN OVC010CB"']),
        ("km/h wind", "UTTT 180930Z 36020KMH 9999 SCT030 05/01 Q1012",
         ["OBS.temperature: 5.0", "OBS.dewpoint: 1.0", "OBS.pressure: 1012.0",
          "OBS.windspeed: 20.0", "OBS.winddirection: 0", 'OBS.currentconditions:"SCT030"']),
        ("altimeter in inches, remarks in tenths and the hour's rain",
         "METAR KSJC 180853Z 31008KT 10SM +TSRA FEW200 M01/M06 A3012 RMK AO2 SLP201 P0003 "
         "T10061061",
         ["OBS.temperature: -0.6", "OBS.dewpoint: -6.1", "OBS.pressure: 1020.0",
          "OBS.precipitation: 0.76", "OBS.windspeed: 14.8", "OBS.winddirection: 310",
          'OBS.currentconditions:"+TSRA FEW200"']),
        ("QNH wins over an altimeter given too",
         "RKSI 180930Z 32010KT 9999 FEW040 03/M08 Q1027 A3033",
         ["OBS.temperature: 3.0", "OBS.dewpoint: -8.0", "OBS.pressure: 1027.0",
          "OBS.windspeed: 18.5", "OBS.winddirection: 320", 'OBS.currentconditions:"FEW040"']),
        ("missing groups are not printed", "EGPO 180920Z AUTO /////KT 9999 NCD 06/// Q////",
         ["OBS.temperature: 6.0", 'OBS.currentconditions:"NCD"']),
        ("missing temperature, trend weather is no present weather",
         "EHAM 180925Z 22012KT 9999 //// Q1011 TEMPO -RA BKN012",
         ["OBS.pressure: 1011.0", "OBS.windspeed: 22.2", "OBS.winddirection: 220"]),
        ("special report, correction, recent weather",
         "SPECI ESSA 180935Z COR 18008KT 4000 BR OVC004 01/01 Q0998 RESN",
         ["OBS.temperature: 1.0", "OBS.dewpoint: 1.0", "OBS.pressure: 998.0",
          "OBS.windspeed: 14.8", "OBS.winddirection: 180", 'OBS.currentconditions:"BR OVC004"']),
    ]

    def test_decoding(self):
        for name, report, lines in self.DECODING:
            with self.subTest(name), AnswerServer(metar_routes(report + "\n")) as server:
                words = report.split()
                station = words[1] if words[0] in ("METAR", "SPECI") else words[0]
                run = run_decoder(METAR, ["-W", station.lower()], decoder_env(server.url))
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, frame(*lines))
                self.assertEqual(server.requests[0][1], {"ids": station, "format": "raw"})

    def test_recorded_answer(self):
        routes = {"/api/data/metar": Reply(answer("metar_ksjc.txt"), content_type="text/plain")}
        with AnswerServer(routes) as server:
            run = run_decoder(METAR, ["-W", "KSJC"], decoder_env(server.url))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"\r\nOBS.pressure: 1020.0\r\n", run.stdout)

    def test_failures_print_no_frame(self):
        report = answer("metar_egpf.txt")
        cases = [
            ("no argument", {}, ["-W"]),
            ("not a station code", {}, ["-W", "Glasgow"]),
            ("unknown station: empty answer", {"/api/data/metar": Reply(b"", 200, "text/plain")},
             ["-W", "ZZZZ"]),
            ("unknown station: no content", {"/api/data/metar": Reply(b"", 204, "text/plain")},
             ["-W", "ZZZZ"]),
            ("report of another station", {"/api/data/metar": Reply(report, 200, "text/plain")},
             ["-W", "EGPK"]),
            ("HTTP 500", {"/api/data/metar": Reply(b"error", 500, "text/plain")}, ["-W", "EGPF"]),
            ("nothing decodable",
             {"/api/data/metar": Reply(b"EGPF 180920Z NIL\n", 200, "text/plain")},
             ["-W", "EGPF"]),
        ]
        for name, routes, args in cases:
            with self.subTest(name), AnswerServer(routes) as server:
                run = run_decoder(METAR, args, decoder_env(server.url))
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")
                self.assertTrue(run.stderr.strip())

    def test_server_that_never_answers(self):
        with AnswerServer({"/api/data/metar": Reply(hang=True)}) as server:
            run = run_decoder(METAR, ["-W", "EGPF"],
                              decoder_env(server.url, NIVO_DECODER_TIMEOUT="1"), timeout=30)
        self.assertNotEqual(run.returncode, 0)
        self.assertEqual(run.stdout, b"")


class LookupTest(unittest.TestCase):
    def routes(self):
        def stations(query):
            if query.get("ids") == "EGPF":
                return Reply(answer("stationinfo_egpf.json"))
            if "bbox" in query:
                return Reply(answer("stationinfo_glasgow_box.json"))
            return Reply(b"")  # the service's answer when nothing matches
        return {
            "/api/data/stationinfo": stations,
            "/v1/search": Reply(answer("open_meteo_geocoding_glasgow.json")),
        }

    def test_station_code(self):
        with AnswerServer(self.routes()) as server:
            run = run_decoder(METAR, ["-L", '"egpf"'], decoder_env(server.url))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, frame(
            'service:"METAR (aviationweather.gov)"', 'location:"Glasgow Arpt, GB (EGPF)"',
            'url:"EGPF"'))

    def test_place_name_finds_the_nearest_stations(self):
        with AnswerServer(self.routes()) as server:
            run = run_decoder(METAR, ["-L", '"Glasgow"'], decoder_env(server.url))
            box = [q for p, q in server.requests if "bbox" in q][0]["bbox"]
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = read_lookup(normalise(run.stdout.decode("ascii")))
        # Nearest first; a station without METARs (TAF only) is left out.
        self.assertEqual([code for _, _, code in rows], ["EGPF", "EGPK", "EGPN"])
        self.assertEqual(box, "55.115,-5.008,56.615,-3.508")

    def test_four_letter_place_name_that_is_no_station(self):
        with AnswerServer(self.routes()) as server:
            run = run_decoder(METAR, ["-L", '"Oban"'], decoder_env(server.url))
            asked = [q for _, q in server.requests]
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(asked[0], {"ids": "OBAN", "format": "json"})
        self.assertEqual(asked[1]["name"], "Oban")

    def test_coordinates(self):
        with AnswerServer(self.routes()) as server:
            run = run_decoder(METAR, ["-L", '"55.87,-4.43"'], decoder_env(server.url))
            asked = [q for _, q in server.requests]
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(len(asked), 1)  # no place search needed
        self.assertEqual(asked[0]["bbox"], "55.120,-5.180,56.620,-3.680")

    def test_nothing_found(self):
        routes = {"/api/data/stationinfo": Reply(b"", 204),
                  "/v1/search": Reply(answer("open_meteo_geocoding_none.json"))}
        for text in ('"ZZZZ"', '"Xyzzyville"', '""'):
            with self.subTest(text), AnswerServer(routes) as server:
                run = run_decoder(METAR, ["-L", text], decoder_env(server.url))
                self.assertNotEqual(run.returncode, 0)
                self.assertEqual(run.stdout, b"")


if __name__ == "__main__":
    unittest.main()
