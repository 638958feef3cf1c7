"""Headless runs uploading each reading to the weather networks' servers on loopback: Weather
Underground, PWSweather, WOW and Windy by HTTP GET and CWOP over APRS-IS, each request checked
field by field against the reading the month file holds; and a service that is down for the
first cycles is logged once, delays no cycle and gets the readings once it is up."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import weather_networks as networks  # noqa: E402

SIMULATED = ["--set", "Location1decoderName=Simulated station", "--set", "Location1_URL=Glasgow",
             "--set", "Location1decoderName2=", "--set", "Location1=Glasgow",
             "--set", "Location2decoderName=Simulated station", "--set", "Location2_URL=Oslo",
             "--set", "Location2decoderName2=", "--set", "Location2=Oslo",
             "--set", "Location3InUse=NO", "--set", "imageryOn1=NO", "--set", "imageryOn2=NO",
             "--set", "imageryOn3=NO", "--set", "checkUpdates=NO"]
# Keys as a person may type them: the characters a query string would otherwise take apart.
KEYS = {"wu": "wu+key&1=2", "pwsweather": "pws key/3", "wow": "123456", "windy": "eyJhbGci.x-y_z"}


class Uploads(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.profile = os.path.join(self.work, "profile")
        self.http = networks.HttpNetworks()
        self.aprs = networks.AprsServer().up()
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env["NIVO_SECRET_STORE"] = "file"
        for service, key in KEYS.items():
            stored = subprocess.run([os.environ["NIVO_EXECUTABLE"], "--profile", self.profile,
                                     "password", service], input=key + "\n", env=self.env,
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(stored.returncode, 0, stored.stderr)

    def tearDown(self):
        self.http.down()
        self.aprs.down()
        shutil.rmtree(self.work, ignore_errors=True)

    def settings(self, call):
        base = self.http.base
        return ["--set", "WUEnabled=YES", "--set", "WUStationID=IGLASG42",
                "--set", "WUURL=" + base + networks.WU_PATH,
                "--set", "PWSweatherEnabled=YES", "--set", "PWSweatherStationID=OSLO7",
                "--set", "PWSweatherLocation=1", "--set", "PWSweatherURL=" + base
                + networks.PWS_PATH,
                "--set", "WOWEnabled=YES", "--set", "WOWSiteID=a1b2-c3",
                "--set", "WOWURL=" + base + networks.WOW_PATH,
                "--set", "WindyEnabled=YES", "--set", "WindyStation=2",
                "--set", "WindyLocation=1", "--set", "WindyURL=" + base + "/pws/update",
                "--set", "CWOPEnabled=YES", "--set", "CWOPCallSign=" + call,
                "--set", "CWOPLatitude=55.8642", "--set", "CWOPLongitude=-4.2518",
                "--set", "CWOPServer=" + self.aprs.address]

    def run_nivo(self, cycles, clock, call="CW1234"):
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", "--profile", self.profile,
                     "--cycles", str(cycles), "--clock", clock] + SIMULATED + self.settings(call)
        return subprocess.Popen(arguments, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)

    def by_time(self, place, requests, field, form):
        """Each request with the sample of its time; the newest sample was sent."""
        samples = networks.month_samples(self.profile, place)
        pairs = networks.match_samples(self, samples, requests,
                                       lambda q: networks.seconds_of(q[field], form))
        self.assertEqual(pairs[-1][1], samples[-1])
        return samples, pairs

    def check_http(self, last_only=False):
        """Every HTTP request field by field; the newest reading of each place was sent."""
        plain = "%Y-%m-%d %H:%M:%S"
        for service, place in [("wu", 1), ("pwsweather", 2), ("wow", 1)]:
            samples, pairs = self.by_time(place, self.http.requests[service], "dateutc", plain)
            for query, sample in pairs:
                today = networks.rain_before(samples, sample)
                if service == "wow":
                    networks.check_wow(self, query, "a1b2-c3", KEYS["wow"], sample, today)
                else:
                    networks.check_wunderground(
                        self, query, {"wu": "IGLASG42", "pwsweather": "OSLO7"}[service],
                        KEYS[service], sample, today)
        samples, pairs = self.by_time(2, self.http.requests["windy"], "time",
                                      "%Y-%m-%dT%H:%M:%SZ")
        self.assertEqual(set(self.http.windy_keys), {KEYS["windy"]})
        for query, sample in pairs:
            networks.check_windy(self, query, 2, sample)

    def check_cwop(self, call, passcode):
        samples = networks.month_samples(self.profile, 1)
        self.assertTrue(self.aprs.packets)
        self.assertEqual(len(self.aprs.packets), len(self.aprs.logins))
        for login in self.aprs.logins:
            self.assertRegex(login, r"^user %s pass %s vers Nivostat \S+\r\n$" % (call, passcode))
        pairs = networks.match_samples(self, samples, self.aprs.packets, self.packet_time, 60)
        for packet, sample in pairs:
            networks.check_aprs(self, packet, call, "5551.85N", "00415.11W", sample,
                                networks.rain_before(samples, sample),
                                networks.rain_before(samples, sample, 86400))
        self.assertEqual(pairs[-1][1], samples[-1])

    @staticmethod
    def packet_time(packet):
        """The packet's DDHHMM, in March 2026."""
        return networks.seconds_of("2026-03-" + packet.split("@")[1][:6], "%Y-%m-%d%H%M")

    def test_each_network_gets_each_reading_as_it_documents(self):
        self.http.up()
        run = self.run_nivo(3, "2026-03-01T00:00:00@600")
        _, stderr = run.communicate(timeout=240)
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        self.check_http()
        self.check_cwop("CW1234", "-1")
        for name in ("Weather Underground", "PWSweather", "WOW", "Windy", "CWOP"):
            self.assertEqual(stderr.count("%s: readings are uploaded." % name), 1, stderr[-3000:])
        self.assertNotIn("not uploaded", stderr)
        for key in KEYS.values():
            self.assertNotIn(key, stderr)

    def test_a_service_down_for_a_while_delays_no_cycle(self):
        self.http.port = networks.free_port()
        run = self.run_nivo(4, "2026-03-01T00:00:00@150", call="N0CALL-13")
        stderr = ""
        # Up once a reading has failed.
        while "Weather Underground: the reading was not uploaded" not in stderr:
            line = run.stderr.readline()
            self.assertTrue(line, stderr)
            stderr += line
        self.http.up()
        _, rest = run.communicate(timeout=240)
        stderr += rest
        self.assertEqual(run.returncode, 0, stderr[-3000:])
        self.assertEqual(stderr.count("Weather Underground: the reading was not uploaded: the "
                                      "server refused the connection."), 1, stderr[-3000:])
        self.assertEqual(stderr.count("Weather Underground: uploads work again."), 1,
                         stderr[-3000:])
        self.check_http()
        self.assertLess(len(self.http.requests["wu"]), len(networks.month_samples(self.profile, 1)))
        self.check_cwop("N0CALL-13", "13023")
        fetches = re.findall(r"^(\d\d):(\d\d):(\d\d) \S+:  ---Fetching weather data for Glasgow",
                             stderr, re.M)
        self.assertEqual(len(fetches), 4, stderr[-3000:])
        for hours, minutes, seconds in fetches[1:]:
            self.assertEqual(int(minutes) % 15, 0, fetches)
            self.assertLess(int(seconds), 40, fetches)

    def test_doctor_names_what_a_network_lacks(self):
        def nivo(*arguments):
            return subprocess.run([os.environ["NIVO_EXECUTABLE"], "--profile", self.profile]
                                  + list(arguments), env=self.env, capture_output=True,
                                  text=True, timeout=120)

        for key, value in [("WUEnabled", "YES"), ("WUStationID", "IGLASG42"),
                           ("WindyEnabled", "YES"), ("WindyLocation", "2"),
                           ("Location3InUse", "NO"), ("CWOPEnabled", "YES"),
                           ("CWOPCallSign", "CW 12"), ("CWOPServer", "cwop.aprs.net")]:
            self.assertEqual(nivo("config", "set", key, value).returncode, 0, key)
        doctor = nivo("doctor")
        self.assertEqual(doctor.returncode, 1, doctor.stdout + doctor.stderr)
        lines = [line for line in doctor.stdout.splitlines() if line.startswith("PROBLEM")]
        self.assertEqual(len(lines), 4, doctor.stdout)
        for text in ["Windy uploads the readings of place 3, which is not in use",
                     'the call sign "CW 12" is not one APRS-IS takes',
                     "the station's position is not set",
                     'the APRS-IS server "cwop.aprs.net" is not host:port']:
            self.assertTrue([line for line in lines if text in line], text)
        self.assertIn("The Weather Underground station key is in the secret store.",
                      doctor.stdout)


if __name__ == "__main__":
    unittest.main()
