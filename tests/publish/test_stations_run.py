"""A headless run with stations on the network: a simulated Ecowitt gateway as place 1, a
simulated WeatherLink Live as place 2 and a JSON station read through its mapping as place 3.
Their values are recorded as the decoders convert them, published to mosquitto (state and
discovery read back by a subscriber) and uploaded to the weather networks' servers (each
request checked field by field), with the broker down at the start and WOW down for a while,
and no cycle late."""

import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import mosquitto_broker  # noqa: E402
import weather_networks as networks  # noqa: E402
from ecowitt_gateway import Gateway  # noqa: E402
from weatherlink_live import WeatherLinkLive  # noqa: E402

# As each decoder prints its station's values in the record's units: the gateway's defaults;
# the WeatherLink Live's 62.7 F, 50 F, 30.008 inHg, 3 tips of 0.2 mm an hour and 5 mph; the
# JSON station's 68 F, 10.5 C, 29.92 inHg, 4 m/s and 0.1 in/h.
EXPECTED = {
    1: {"temperature_C": -3.5, "dewpoint_C": -6.1, "pressure_mB": 1013.2,
        "precipitation_mm": 1.2, "windspeed_kph": 11.5, "winddirection_degrees": 359},
    2: {"temperature_C": 17.1, "dewpoint_C": 10.0, "pressure_mB": 1016.2,
        "precipitation_mm": 0.6, "windspeed_kph": 8.0, "winddirection_degrees": 270},
    3: {"temperature_C": 20.0, "dewpoint_C": 10.5, "pressure_mB": 1013.2,
        "precipitation_mm": 2.54, "windspeed_kph": 14.4, "winddirection_degrees": 180},
}
STATION_JSON = {"outdoor": {"temp": 68.0, "dew": 10.5}, "baro": {"sea_level": 29.92},
                "wind": {"speed": 4.0, "dir": 180}, "rain": {"rate": 0.1}, "summary": "Sunny"}
MAPPING = {"temperature": {"path": "outdoor.temp", "unit": "F"},
           "dewpoint": {"path": "outdoor.dew", "unit": "C"},
           "pressure": {"path": "baro.sea_level", "unit": "inHg"},
           "windspeed": {"path": "wind.speed", "unit": "m/s"},
           "winddirection": {"path": "wind.dir"},
           "precipitation": {"path": "rain.rate", "unit": "in/h"},
           "conditions": {"path": "summary"}}
NAMES = {1: "Garden", 2: "Roof", 3: "Shed"}
KEYS = {"wu": "wu-key", "pwsweather": "pws-key", "wow": "424242", "windy": "windy.key"}


class JsonStation:
    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                body = json.dumps(STATION_JSON).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,),
                                       daemon=True)
        self.thread.start()

    @property
    def url(self):
        return "http://127.0.0.1:%d/weather.json" % self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.thread.join()
        self.server.server_close()


@unittest.skipUnless(mosquitto_broker.AVAILABLE, "mosquitto and mosquitto-clients are not "
                     "installed")
class StationsRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.profile = os.path.join(self.work, "profile")
        self.broker = mosquitto_broker.Broker(self.work, networks.free_port())
        self.http = networks.HttpNetworks().up()
        self.wow = networks.HttpNetworks().up()
        self.aprs = networks.AprsServer().up()
        self.json_station = JsonStation()
        self.mapping = os.path.join(self.work, "shed.json")
        with open(self.mapping, "w") as f:
            json.dump({"name": "Shed station", "url": self.json_station.url,
                       "quantities": MAPPING}, f)
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env["NIVO_SECRET_STORE"] = "file"
        for service, key in KEYS.items():
            stored = subprocess.run([os.environ["NIVO_EXECUTABLE"], "--profile", self.profile,
                                     "password", service], input=key + "\n", env=self.env,
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(stored.returncode, 0, stored.stderr)

    def tearDown(self):
        self.broker.stop()
        for server in (self.http, self.wow, self.aprs):
            server.down()
        self.json_station.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def arguments(self, gateway, live):
        places = []
        for place, decoder, address in [(1, "Ecowitt gateway decoder",
                                         "127.0.0.1:%d" % gateway.api_port),
                                        (2, "WeatherLink Live decoder", live.address),
                                        (3, "JSON station decoder", self.mapping)]:
            places += ["--set", "Location%ddecoderName=%s" % (place, decoder),
                       "--set", "Location%d_URL=%s" % (place, address),
                       "--set", "Location%ddecoderName2=" % place,
                       "--set", "Location%d=%s" % (place, NAMES[place]),
                       "--set", "imageryOn%d=NO" % place]
        base = self.http.base
        return [os.environ["NIVO_EXECUTABLE"], "--headless", "--profile", self.profile,
                "--cycles", "6", "--clock", "2026-03-01T00:00:00@150", "--set",
                "checkUpdates=NO", "--set", "MQTTEnabled=YES",
                "--set", "MQTTURL=mqtt://127.0.0.1:%d" % self.broker.port,
                "--set", "WUEnabled=YES", "--set", "WUStationID=IGARDEN1",
                "--set", "WUURL=" + base + networks.WU_PATH,
                "--set", "PWSweatherEnabled=YES", "--set", "PWSweatherStationID=ROOF",
                "--set", "PWSweatherLocation=1",
                "--set", "PWSweatherURL=" + base + networks.PWS_PATH,
                "--set", "WOWEnabled=YES", "--set", "WOWSiteID=shed-site",
                "--set", "WOWLocation=2", "--set", "WOWURL=" + self.wow.base + networks.WOW_PATH,
                "--set", "WindyEnabled=YES", "--set", "WindyURL=" + base + "/pws/update",
                "--set", "CWOPEnabled=YES", "--set", "CWOPCallSign=EW4321",
                "--set", "CWOPLocation=1", "--set", "CWOPLatitude=59.9139",
                "--set", "CWOPLongitude=10.7522", "--set", "CWOPServer=" + self.aprs.address
                ] + places

    def check_records(self):
        for place, values in EXPECTED.items():
            samples = networks.month_samples(self.profile, place)
            self.assertGreaterEqual(len(samples), 4, place)
            for sample in samples:
                for name, value in values.items():
                    self.assertAlmostEqual(sample[name], value, delta=0.001,
                                           msg="place %d %s" % (place, name))

    def check_mqtt(self):
        messages = self.broker.retained("nivostat/#", "homeassistant/#")
        for place in (1, 2, 3):
            state = json.loads(messages["nivostat/%d/state" % place])
            sample = networks.month_samples(self.profile, place)[-1]
            self.assertEqual(state["place"], NAMES[place])
            for quantity, name in [("temperature", "temperature_C"),
                                   ("dewpoint", "dewpoint_C"), ("pressure", "pressure_mB"),
                                   ("windspeed", "windspeed_kph"),
                                   ("winddirection", "winddirection_degrees"),
                                   ("precipitation", "precipitation_mm")]:
                self.assertAlmostEqual(state[quantity], sample[name], places=2, msg=quantity)
            self.assertEqual(networks.utc_text(sample, "%Y-%m-%dT%H:%M:%SZ"), state["time"])
            for quantity in ("temperature", "pressure", "precipitation"):
                config = json.loads(messages["homeassistant/sensor/nivostat_%d/%s/config"
                                             % (place, quantity)])
                self.assertEqual(config["state_topic"], "nivostat/%d/state" % place)
        self.assertEqual(messages["nivostat/status"], "offline")

    def check_networks(self):
        plain = "%Y-%m-%d %H:%M:%S"
        for service, place, server, station in [("wu", 1, self.http, "IGARDEN1"),
                                                ("pwsweather", 2, self.http, "ROOF"),
                                                ("wow", 3, self.wow, "shed-site")]:
            samples = networks.month_samples(self.profile, place)
            pairs = networks.match_samples(
                self, samples, server.requests[service],
                lambda q: networks.seconds_of(q["dateutc"], plain))
            self.assertEqual(pairs[-1][1], samples[-1], service)
            for query, sample in pairs:
                today = networks.rain_before(samples, sample)
                if service == "wow":
                    networks.check_wow(self, query, station, KEYS[service], sample, today)
                else:
                    networks.check_wunderground(self, query, station, KEYS[service], sample,
                                                today)
        samples = networks.month_samples(self.profile, 1)
        pairs = networks.match_samples(
            self, samples, self.http.requests["windy"],
            lambda q: networks.seconds_of(q["time"], "%Y-%m-%dT%H:%M:%SZ"))
        self.assertEqual(len(pairs), len(samples))
        for query, sample in pairs:
            networks.check_windy(self, query, 0, sample)
        samples = networks.month_samples(self.profile, 2)
        pairs = networks.match_samples(
            self, samples, self.aprs.packets,
            lambda p: networks.seconds_of("2026-03-" + p.split("@")[1][:6], "%Y-%m-%d%H%M"), 60)
        self.assertEqual(pairs[-1][1], samples[-1])
        for packet, sample in pairs:
            networks.check_aprs(self, packet, "EW4321", "5954.83N", "01045.13E", sample,
                                networks.rain_before(samples, sample),
                                networks.rain_before(samples, sample, 86400))

    def test_stations_recorded_published_and_uploaded(self):
        with Gateway() as gateway, WeatherLinkLive() as live:
            run = subprocess.Popen(self.arguments(gateway, live), env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            stderr = ""

            def read_until(done):
                nonlocal stderr
                while not done():
                    line = run.stderr.readline()
                    self.assertTrue(line, stderr[-3000:])
                    stderr += line

            # The broker comes up after the first reading; WOW goes down after its first
            # request and comes back once a reading has failed.
            read_until(lambda: "Fetching weather data" in stderr)
            self.broker.start()
            read_until(lambda: self.wow.requests["wow"])
            self.wow.down()
            read_until(lambda: "WOW: the reading was not uploaded" in stderr)
            self.wow.up()
            _, rest = run.communicate(timeout=240)
            stderr += rest
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        self.check_records()
        self.check_mqtt()
        self.check_networks()
        self.assertEqual(stderr.count("MQTT: no connection to the broker"), 1, stderr[-3000:])
        self.assertEqual(stderr.count("WOW: the reading was not uploaded"), 1, stderr[-3000:])
        self.assertEqual(stderr.count("WOW: uploads work again."), 1, stderr[-3000:])
        self.assertLess(len(self.wow.requests["wow"]), len(networks.month_samples(self.profile, 3)))
        fetches = re.findall(r"^(\d\d):(\d\d):(\d\d) \S+:  ---Fetching weather data for Garden",
                             stderr, re.M)
        self.assertEqual(len(fetches), 6, stderr[-3000:])
        for hours, minutes, seconds in fetches[1:]:
            self.assertEqual(int(minutes) % 15, 0, fetches)
            self.assertLess(int(seconds), 40, fetches)


if __name__ == "__main__":
    unittest.main()
