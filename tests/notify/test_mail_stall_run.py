"""A headless run whose mail server takes the envelope and then never answers the message: the
ice warning to two addresses goes to it, and the next place's reading is taken straight after
the one that raised the warning, not after the sends' time limits."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

# Place "one" falls below 4 degrees at its third reading; every reading notes its place and the
# real time it began and ended.
DECODER = r'''#!/usr/bin/python3
import os
import sys
import time
TIMES = %r
TEMPERATURES = ["6.0", "3.0", "2.5"]
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Noting station"\n')
elif mode == "-W":
    place = sys.argv[2]
    began = time.time()
    count = 0
    if os.path.exists(TIMES):
        with open(TIMES) as f:
            count = sum(1 for line in f if line.split()[0] == place)
    temperature = TEMPERATURES[min(count, 2)] if place == "one" else "9.0"
    sys.stdout.write("\r\nOBS.temperature: %%s\r\nOBS.dewpoint: 0.5\r\nOBS.pressure: 1012.5\r\n"
                     "OBS.windspeed: 9\r\nOBS.winddirection: 315\r\n"
                     'OBS.currentconditions: "Overcast"\r\n' %% temperature)
    sys.stdout.flush()
    with open(TIMES, "a") as f:
        f.write("%%s %%f %%f\n" %% (place, began, time.time()))
'''

SERVER = os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support", "smtp_server.py")

# A cycle of 15 minutes passes in 10 seconds.
SPEED = 90
# A send that held the cycle did so for its 30-second limit, per address.
HELD_SECONDS = 30


class MailStallRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work, True)
        self.resources, decoders = resources_without_decoders(self.work)
        self.times = os.path.join(self.work, "times")
        self.profile = os.path.join(self.work, "profile")
        out = os.path.join(self.work, "mail")
        os.mkdir(out)
        write_decoder(decoders, "noting_station.py", DECODER % self.times)
        self.server = subprocess.Popen(
            ["/usr/bin/python3", SERVER, "--out", out, "--slow", "3600"],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_server)
        line = self.server.stdout.readline()
        self.assertTrue(line.startswith("PORT "), line)
        self.port = int(line.split()[1])

    def stop_server(self):
        self.server.terminate()
        self.server.wait(timeout=30)
        self.server.stdout.close()

    def readings(self):
        with open(self.times) as f:
            return [(place, float(began), float(ended))
                    for place, began, ended in (line.split() for line in f)]

    def test_the_next_place_is_read_while_the_warning_waits_for_the_server(self):
        settings = ["Location1_URL=one", "Location1decoderName=Noting station",
                    "Location1decoderName2=", "Location2_URL=two",
                    "Location2decoderName=Noting station", "Location2decoderName2=",
                    "Location2InUse=YES", "Location3InUse=NO",
                    "Location1=Frostwick", "Location2=Milderby",
                    "Email1=me@example.org", "Email2=neighbour@example.net",
                    "SMTPServer=smtp://127.0.0.1:%d" % self.port, "SMTPAllowPlain=YES",
                    "DailyTestEmail=NO", "iceAlertEmail=YES", "iceAlertLocationMenu=0"]
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile",
                     self.profile, "--resources", self.resources, "--cycles", "3",
                     "--clock", "2026-01-10T06:00:00@%d" % SPEED]
        for setting in settings:
            arguments += ["--set", setting]
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        run = subprocess.run(arguments, env=env, capture_output=True, text=True, timeout=280)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])

        readings = self.readings()
        places = [place for place, _, _ in readings]
        self.assertEqual(places, ["one", "two"] * 3, run.stderr[-3000:])
        # The third reading of place one raised the warning; place two's followed at once.
        _, _, warned = readings[4]
        _, next_began, _ = readings[5]
        print("place two read %.2f s after the warning's reading" % (next_began - warned),
              file=sys.stderr)
        self.assertLess(next_began - warned, HELD_SECONDS / 3, run.stderr[-3000:])
        # The warning really went to the hung server, to both addresses, and was given up.
        given_up = [line for line in run.stderr.splitlines()
                    if "Ice Warning" in line and "was not sent" in line]
        self.assertEqual(len(given_up), 2, run.stderr[-3000:])


if __name__ == "__main__":
    unittest.main()
