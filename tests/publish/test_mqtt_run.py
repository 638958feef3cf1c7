"""Headless runs publishing to Debian's mosquitto broker on loopback: each place's reading as
retained JSON on <prefix>/<place>/state, equal to what the month file holds, Home Assistant
discovery for every quantity, "offline" after the quit; and a broker that is down for the first
cycles delays none of them and gets the readings once it is up."""

import calendar
import glob
import json
import os
import plistlib
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

SIMULATED = ["--set", "Location1decoderName=Simulated station", "--set", "Location1_URL=Glasgow",
             "--set", "Location1decoderName2=", "--set", "Location1=Glasgow",
             "--set", "Location2decoderName=Simulated station", "--set", "Location2_URL=Oslo",
             "--set", "Location2decoderName2=", "--set", "Location2=Oslo",
             "--set", "Location3InUse=NO", "--set", "imageryOn1=NO", "--set", "imageryOn2=NO",
             "--set", "imageryOn3=NO", "--set", "checkUpdates=NO"]
QUANTITIES = ["temperature", "dewpoint", "windchill", "humidity", "pressure", "windspeed",
              "winddirection", "precipitation", "conditions"]
REFERENCE = 978307200  # 2001-01-01 UTC in Unix time


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Broker:
    def __init__(self, work, port):
        self.config = os.path.join(work, "mosquitto.conf")
        with open(self.config, "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % port)
        self.port = port
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["/usr/sbin/mosquitto", "-c", self.config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("mosquitto did not start")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(timeout=10)

    def retained(self):
        """topic -> payload of every retained message."""
        run = subprocess.run(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-v",
                              "-t", "nivostat/#", "-t", "homeassistant/#", "-W", "2"],
                             capture_output=True, text=True)
        messages = {}
        for line in run.stdout.splitlines():
            topic, _, payload = line.partition(" ")
            messages[topic] = payload
        return messages


@unittest.skipUnless(os.path.exists("/usr/sbin/mosquitto") and shutil.which("mosquitto_sub"),
                     "mosquitto and mosquitto-clients are not installed")
class MqttRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.profile = os.path.join(self.work, "profile")
        self.broker = Broker(self.work, free_port())

    def tearDown(self):
        self.broker.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def run_nivo(self, cycles, clock):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["NIVO_SECRET_STORE"] = "file"
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", "--profile", self.profile,
                     "--cycles", str(cycles), "--clock", clock,
                     "--set", "MQTTEnabled=YES",
                     "--set", "MQTTURL=mqtt://127.0.0.1:%d" % self.broker.port] + SIMULATED
        return subprocess.Popen(arguments, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)

    def last_real_sample(self, place):
        months = glob.glob(os.path.join(self.profile, "data/Nivostat/NivoData/Location%d/*/*.xml"
                                        % place))
        self.assertEqual(len(months), 1, months)
        with open(months[0], "rb") as f:
            samples = plistlib.load(f)["sampleArray"]
        real = [s for s in samples if s.get("validation") == 4]
        self.assertTrue(real)
        return max(real, key=lambda s: s["time_of_sample"])

    def check_states(self, messages):
        for place, name in [(1, "Glasgow"), (2, "Oslo")]:
            state = json.loads(messages["nivostat/%d/state" % place])
            sample = self.last_real_sample(place)
            self.assertEqual(state["place"], name)
            self.assertAlmostEqual(state["temperature"], sample["temperature_C"], places=2)
            self.assertAlmostEqual(state["pressure"], sample["pressure_mB"], places=2)
            self.assertAlmostEqual(state["windspeed"], sample["windspeed_kph"], places=2)
            self.assertEqual(state["units"]["temperature"], "°C")
            self.assertEqual(state["units"]["pressure"], "hPa")
            stamp = time.strptime(state["time"], "%Y-%m-%dT%H:%M:%SZ")
            self.assertEqual(calendar.timegm(stamp) - REFERENCE, int(sample["time_of_sample"]))

    def test_readings_and_discovery_reach_the_broker(self):
        self.broker.start()
        run = self.run_nivo(2, "2026-03-01T00:00:00@600")
        _, stderr = run.communicate(timeout=240)
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        messages = self.broker.retained()
        self.check_states(messages)
        self.assertEqual(messages["nivostat/status"], "offline")
        for place in (1, 2):
            for quantity in QUANTITIES:
                config = json.loads(messages["homeassistant/sensor/nivostat_%d/%s/config"
                                             % (place, quantity)])
                self.assertEqual(config["state_topic"], "nivostat/%d/state" % place)
                self.assertEqual(config["value_template"], "{{ value_json.%s }}" % quantity)
                self.assertEqual(config["unique_id"], "nivostat_%d_%s" % (place, quantity))
                self.assertEqual(config["availability_topic"], "nivostat/status")
        temperature = json.loads(messages["homeassistant/sensor/nivostat_1/temperature/config"])
        self.assertEqual((temperature["device_class"], temperature["unit_of_measurement"],
                          temperature["state_class"]), ("temperature", "°C", "measurement"))
        self.assertNotIn("homeassistant/sensor/nivostat_3/temperature/config", messages)
        self.assertEqual(stderr.count("MQTT: connected to 127.0.0.1."), 1, stderr[-3000:])

    def test_a_broker_down_for_a_while_delays_no_cycle(self):
        run = self.run_nivo(4, "2026-03-01T00:00:00@150")
        stderr = ""
        # Up once the first reading is in.
        while "Fetching weather data" not in stderr:
            line = run.stderr.readline()
            self.assertTrue(line, stderr)
            stderr += line
        self.broker.start()
        _, rest = run.communicate(timeout=240)
        stderr += rest
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        self.assertEqual(stderr.count("MQTT: no connection to the broker"), 1, stderr[-3000:])
        self.assertEqual(stderr.count("MQTT: connected to 127.0.0.1."), 1, stderr[-3000:])
        self.check_states(self.broker.retained())
        # Every fetch after the first (which follows the start-up) on its quarter hour: the
        # broker held nothing up.
        fetches = re.findall(r"^(\d\d):(\d\d):(\d\d) \S+:  ---Fetching weather data for Glasgow",
                             stderr, re.M)
        self.assertEqual(len(fetches), 4, stderr[-3000:])
        for hours, minutes, seconds in fetches[1:]:
            self.assertEqual(int(minutes) % 15, 0, fetches)
            self.assertLess(int(seconds), 40, fetches)


if __name__ == "__main__":
    unittest.main()
