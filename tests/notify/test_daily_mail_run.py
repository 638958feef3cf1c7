"""A whole headless run of a simulated day: after the 96th weather cycle the daily test mail and
the daily data mail reach a real SMTP server on loopback, the data table ending with the
readings the decoder gave."""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

DECODER = r'''#!/usr/bin/python3
import sys
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Fixture station"\n')
elif mode == "-W":
    sys.stdout.write("\r\nOBS.temperature: 6.6\r\nOBS.dewpoint: 1.5\r\nOBS.pressure: 1012.5\r\n"
                     "OBS.windspeed: 9\r\nOBS.winddirection: 315\r\n"
                     'OBS.currentconditions: "Fair"\r\n')
'''

SERVER = os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support", "smtp_server.py")


class DailyMailRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, decoders = resources_without_decoders(self.work)
        write_decoder(decoders, "fixture_station.py", DECODER)
        self.profile = os.path.join(self.work, "profile")
        self.out = os.path.join(self.work, "mail")
        os.mkdir(self.out)
        self.server = subprocess.Popen(["/usr/bin/python3", SERVER, "--out", self.out],
                                       stdout=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        self.assertTrue(line.startswith("PORT "), line)
        self.port = int(line.split()[1])

    def tearDown(self):
        self.server.terminate()
        self.server.wait(timeout=30)
        self.server.stdout.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def messages(self):
        found = []
        for path in sorted(glob.glob(os.path.join(self.out, "*.json"))):
            with open(path, encoding="utf-8") as f:
                found.append(json.load(f))
        return found

    def run_cycles(self, cycles):
        settings = ["Location1_URL=here", "Location1decoderName=Fixture station",
                    "Location1decoderName2=", "Location2InUse=NO", "Location3InUse=NO",
                    "Location1=Testville", "Email1=me@example.org", "UserText=From the test",
                    "SMTPServer=smtp://127.0.0.1:%d" % self.port, "SMTPAllowPlain=YES",
                    "DailyTestEmail=YES", "emailDataMenu=1"]
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile", self.profile,
                     "--resources", self.resources, "--cycles", str(cycles),
                     "--clock", "2026-03-01T00:00:00@6000"]
        for setting in settings:
            arguments += ["--set", setting]
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["NIVO_SECRET_STORE"] = "file"
        run = subprocess.run(arguments, env=env, capture_output=True, text=True, timeout=280)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        return run

    def test_the_daily_mails_follow_the_96th_cycle(self):
        run = self.run_cycles(96)
        messages = self.messages()
        self.assertEqual([m["subject"] for m in messages],
                         ["Nivo Daily Email", "Nivo Daily Data Email"], run.stderr[-3000:])
        for message in messages:
            self.assertEqual(message["rcpt_tos"], ["me@example.org"])
            self.assertIn("From the test", message["body"])
        self.assertIn("Testville", messages[0]["body"])
        self.assertIn("Email: Daily Email sent to me@example.org with no error", run.stderr)
        self.assertIn("Email: Daily Data Email sent to me@example.org with no error", run.stderr)

        data = messages[1]["body"]
        start = data.index("\n\nTemperature\n") + len("\n\nTemperature\n")
        lines = data[start:].split("\n")[:12]
        values = [value for line in lines for value in line.split("\t")]
        self.assertEqual([len(line.split("\t")) for line in lines], [8] * 12)
        # The latest reading is last: 6.6 degrees, mailed as a whole number.
        self.assertEqual(values[-1], "7")

    def test_no_daily_mail_before_a_day_of_cycles(self):
        self.run_cycles(3)
        self.assertEqual(self.messages(), [])


if __name__ == "__main__":
    unittest.main()
