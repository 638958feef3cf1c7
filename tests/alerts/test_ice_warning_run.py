"""A headless run in which the temperature falls below the ice warning level: the warning reaches
both addresses through a real SMTP server that asks for a login, and the message centre behind a
modem simulated on a pseudo-terminal, once, on the reading after the fall, and the SMTP password
never shows in the output or the profile's files. A run that ends before the call says that the
text message was not sent."""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from message_centre import MessageCentre  # noqa: E402
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

# Each weather reading takes the next temperature (the last one stays), and notes in READINGS how
# many mails the server had when it was taken.
DECODER = r'''#!/usr/bin/python3
import glob
import os
import sys
READINGS, MAIL = %r, %r
TEMPERATURES = ["6.0", "3.0", "2.5"]
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Falling station"\n')
elif mode == "-W":
    count = 0
    if os.path.exists(READINGS):
        with open(READINGS) as f:
            count = len(f.read().split())
    with open(READINGS, "a") as f:
        f.write("%%d\n" %% len(glob.glob(os.path.join(MAIL, "*.json"))))
    sys.stdout.write("\r\nOBS.temperature: %%s\r\nOBS.dewpoint: 0.5\r\nOBS.pressure: 1012.5\r\n"
                     "OBS.windspeed: 9\r\nOBS.winddirection: 315\r\n"
                     'OBS.currentconditions: "Overcast"\r\n'
                     %% TEMPERATURES[min(count, len(TEMPERATURES) - 1)])
'''

SERVER = os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support", "smtp_server.py")
PASSWORD = "Gl4ze-on-the-r0ad"
CENTRE_NUMBER = "01632960123"
MOBILE_NUMBER = "07700900123"

# The program's clock runs SPEED times faster than real time: a 15-minute cycle passes in 15
# seconds, and the modem's one-second poll comes every 17 ms. The modem waits 30 polls (half a
# real second) for each answer, ample for the centre below, which answers at once; at a few
# hundred times real speed that wait gets short enough for a busy machine to miss it.
SPEED = 60


class IceWarningRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work, True)
        self.resources, decoders = resources_without_decoders(self.work)
        self.counter = os.path.join(self.work, "readings")
        self.profile = os.path.join(self.work, "profile")
        self.out = os.path.join(self.work, "mail")
        os.mkdir(self.out)
        write_decoder(decoders, "falling_station.py", DECODER % (self.counter, self.out))
        self.server = subprocess.Popen(
            ["/usr/bin/python3", SERVER, "--out", self.out, "--auth", "nivo", PASSWORD],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_server)
        line = self.server.stdout.readline()
        self.assertTrue(line.startswith("PORT "), line)
        self.port = int(line.split()[1])
        # Each block is kept with the number of readings taken when it came.
        self.centre = MessageCentre(note=lambda: len(self.readings()))
        self.addCleanup(self.centre.close)

    def stop_server(self):
        self.server.terminate()
        self.server.wait(timeout=30)
        self.server.stdout.close()

    def environment(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["NIVO_SECRET_STORE"] = "file"
        return env

    def store_password(self):
        stored = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile, "password", "smtp"],
            input=PASSWORD + "\n", env=self.environment(), capture_output=True, text=True,
            timeout=60)
        self.assertEqual(stored.returncode, 0, stored.stderr)

    def messages(self):
        found = []
        for path in sorted(glob.glob(os.path.join(self.out, "*.json"))):
            with open(path, encoding="utf-8") as f:
                found.append(json.load(f))
        return found

    def readings(self):
        """For each reading taken so far, the number of mails that had arrived before it."""
        try:
            with open(self.counter) as f:
                return [int(word) for word in f.read().split()]
        except FileNotFoundError:
            return []

    def run_cycles(self, cycles):
        """Runs the program for that many cycles, serving the centre all the while; returns its
        exit status, stdout and stderr."""
        settings = ["Location1_URL=here", "Location1decoderName=Falling station",
                    "Location1decoderName2=", "Location2InUse=NO", "Location3InUse=NO",
                    "Location1=Testville", "UserText=Grit the path",
                    "Email1=me@example.org", "Email2=neighbour@example.net",
                    "SMTPServer=smtp://127.0.0.1:%d" % self.port, "SMTPAllowPlain=YES",
                    "SMTPUser=nivo", "DailyTestEmail=NO",
                    "iceAlertEmail=YES", "iceAlertSMS=YES",
                    "SMSModemDevice=" + self.centre.path, "SMSCentreNumber=" + CENTRE_NUMBER,
                    "SMSTelNumber=" + MOBILE_NUMBER]
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile", self.profile,
                     "--resources", self.resources, "--cycles", str(cycles),
                     "--clock", "2026-01-10T06:00:00@%d" % SPEED]
        for setting in settings:
            arguments += ["--set", setting]
        stdout_path = os.path.join(self.work, "stdout")
        stderr_path = os.path.join(self.work, "stderr")
        # Files, not pipes: the loop below serves the centre and would not drain a full pipe.
        with open(stdout_path, "wb") as stdout, open(stderr_path, "wb") as stderr:
            process = subprocess.Popen(arguments, env=self.environment(), stdout=stdout,
                                       stderr=stderr)
            deadline = time.monotonic() + 280
            while process.poll() is None and time.monotonic() < deadline:
                self.centre.serve(0.01)
            if process.poll() is None:
                process.kill()
            process.wait(timeout=60)
        with open(stdout_path, encoding="utf-8", errors="replace") as f:
            out = f.read()
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            err = f.read()
        return process.returncode, out, err

    def test_the_warning_follows_the_fall_below_four_degrees_once(self):
        self.store_password()
        # A fourth reading, as cold as the third, lets the call finish before the run ends and
        # shows that the warning is not sent again.
        status, out, err = self.run_cycles(4)
        self.assertEqual(status, 0, err[-3000:])
        # No mail after the 6.0 and the 3.0 readings, both after the 2.5 one, none after that.
        self.assertEqual(self.readings(), [0, 0, 0, 2], err[-3000:])
        self.assertEqual(len(self.messages()), 2)

        messages = self.messages()
        self.assertEqual([m["rcpt_tos"] for m in messages],
                         [["me@example.org"], ["neighbour@example.net"]], err[-3000:])
        for message in messages:
            self.assertEqual(message["login"], "nivo")
            self.assertEqual(message["subject"], "Nivo ***Ice Warning***")
            self.assertEqual(
                message["body"].rstrip("\n"),
                "Advisory from Nivo.\n\n***Ice Warning for Testville***\n\n"
                "The temperature has fallen to 2.5\u00b0C and is below 4\u00b0C: ice may form.\n\n"
                "User Text: Grit the path\n<END MESSAGE>")
        self.assertIn("***Ice Warning*** Email sent to me@example.org with no error.", err)
        self.assertIn("***Ice Warning*** Email sent to neighbour@example.net with no error.", err)

        self.assertEqual(self.centre.dialled, [CENTRE_NUMBER], out[-3000:])
        self.assertEqual(len(self.centre.blocks), 1, self.centre.blocks)
        pager, text, good, readings = self.centre.blocks[0]
        self.assertTrue(good)
        self.assertEqual(readings, 3)
        self.assertEqual(pager, MOBILE_NUMBER.encode())
        self.assertRegex(text.decode("ascii"),
                         r"^Advisory from Nivo\.  \*\*\*Ice Warning\*\*\*  Ice Warning for "
                         r"Testville triggered! Current conditions: Overcast\. Posted at "
                         r"\d\d:\d\d:\d\d\.$")

        for name, text in (("stdout", out), ("stderr", err)):
            self.assertNotIn(PASSWORD, text, name)
        secrets = os.path.join(self.profile, "config", "Nivostat", "secrets.json")
        checked = 0
        for folder, _, files in os.walk(self.profile):
            for file_name in files:
                path = os.path.join(folder, file_name)
                if path == secrets:
                    continue
                with open(path, "rb") as f:
                    self.assertNotIn(PASSWORD.encode(), f.read(), path)
                checked += 1
        self.assertGreater(checked, 0)

    def test_a_run_ending_before_the_call_says_the_message_was_not_sent(self):
        self.store_password()
        status, out, err = self.run_cycles(3)
        self.assertEqual(status, 0, err[-3000:])
        self.assertEqual(len(self.messages()), 2)
        self.assertIn("Sending ***Ice Warning*** SMS to %s." % MOBILE_NUMBER, err)
        self.assertEqual(self.centre.blocks, [])
        self.assertIn(
            "SMS: Quitting before the message center accepted the SMS; it was not sent.", out)


if __name__ == "__main__":
    unittest.main()
