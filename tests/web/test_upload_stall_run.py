"""Headless runs against a real FTP server on loopback that takes each file and then never
answers: the weather cycles keep their times, a stop signal ends the program at once, and a run
of a given number of cycles ends without waiting for the server."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.environ["NIVO_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders, write_decoder  # noqa: E402

PASSWORD = "st4ll-Pw"

# Notes the real time of every reading it is asked for, one a line.
DECODER = r'''#!/usr/bin/python3
import sys
import time
TIMES = %r
mode = sys.argv[1] if len(sys.argv) > 1 else ""
if mode == "-V":
    sys.stdout.write('\nprotocolversion: 1\ndecodername: "Timed station"\n')
elif mode == "-W":
    with open(TIMES, "a") as f:
        f.write("%%f\n" %% time.time())
    sys.stdout.write("\nOBS.temperature: 12.5\nOBS.dewpoint: 7\nOBS.pressure: 1011\n"
                     "OBS.windspeed: 8\nOBS.winddirection: 200\n"
                     'OBS.currentconditions: "Cloudy"\n')
'''

# The program's clock runs this many times faster than real time: a 15-minute cycle passes in
# 15 seconds. The upload's limits keep real time.
SPEED = 60
CYCLE_SECONDS = 15 * 60 / SPEED

# A main loop held by the server waited 60 seconds and more per file.
HELD_SECONDS = 60


class StalledServer:
    def __init__(self, work):
        self.root = os.path.join(work, "server")
        os.makedirs(os.path.join(self.root, "www"))
        self.received = os.path.join(work, "received.txt")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SOURCE, "tests", "support", "ftp_server.py"),
             "--root", self.root, "--user", "nivo", "--password", PASSWORD,
             "--received", self.received, "--stall", ""],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.port = int(line.split()[1])

    def files(self):
        if not os.path.exists(self.received):
            return []
        with open(self.received) as f:
            return f.read().split()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()


class UploadStallRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work, True)
        self.resources, decoders = resources_without_decoders(self.work)
        self.times = os.path.join(self.work, "times")
        write_decoder(decoders, "timed_station.py", DECODER % self.times)
        self.profile = os.path.join(self.work, "profile")
        self.server = StalledServer(self.work)
        self.addCleanup(self.server.stop)
        self.store_password()

    def environment(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env["NIVO_SECRET_STORE"] = "file"
        return env

    def store_password(self):
        stored = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile, "password", "ftp"],
            input=PASSWORD + "\n", env=self.environment(), capture_output=True, text=True,
            timeout=60)
        self.assertEqual(stored.returncode, 0, stored.stderr)

    def arguments(self, cycles):
        """The program's command line; no count of cycles runs until stopped."""
        settings = ["webPageMasterSwitch=YES", "FTPEnabled=YES", "FTPUser=nivo",
                    "FTPURL=ftp://127.0.0.1:%d/www" % self.server.port,
                    "Location1=Stallbury", "Location1_URL=here",
                    "Location1decoderName=Timed station", "Location1decoderName2=",
                    "Location2InUse=NO", "Location3InUse=NO"]
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", *OFFLINE, "--profile",
                     self.profile, "--resources", self.resources,
                     "--clock", "2026-05-04T09:00:00@%d" % SPEED]
        if cycles:
            arguments += ["--cycles", str(cycles)]
        for setting in settings:
            arguments += ["--set", setting]
        return arguments

    def readings(self):
        try:
            with open(self.times) as f:
                return [float(word) for word in f.read().split()]
        except FileNotFoundError:
            return []

    def start(self, cycles):
        self.stderr_path = os.path.join(self.work, "stderr")
        self.stderr_file = open(self.stderr_path, "wb")
        self.addCleanup(self.stderr_file.close)
        program = subprocess.Popen(self.arguments(cycles), env=self.environment(),
                                   stdout=subprocess.DEVNULL, stderr=self.stderr_file)

        def stop():
            if program.poll() is None:
                program.kill()
                program.wait(timeout=60)
        self.addCleanup(stop)
        return program

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for(self, condition, program, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and program.poll() is None:
            if condition():
                return True
            time.sleep(0.05)
        return condition()

    def test_cycles_keep_their_times_while_the_server_holds_each_upload(self):
        program = self.start(None)
        # Three cycles after the first: each one's upload is held by the server.
        self.assertTrue(self.wait_for(lambda: len(self.readings()) >= 4, program,
                                      4 * CYCLE_SECONDS + 4 * HELD_SECONDS),
                        self.stderr()[-3000:])
        program.send_signal(signal.SIGTERM)
        program.wait(timeout=120)
        err = self.stderr()
        readings = self.readings()
        gaps = [later - earlier for earlier, later in zip(readings, readings[1:])]
        print("cycle gaps (s, nominal %.0f):" % CYCLE_SECONDS,
              ", ".join("%.1f" % gap for gap in gaps[1:]), file=sys.stderr)
        # The first gap runs from the start-up's reading to the first quarter hour.
        for gap in gaps[1:]:
            self.assertLess(gap, CYCLE_SECONDS + HELD_SECONDS / 2, err[-3000:])
        self.assertGreaterEqual(len(self.server.files()), 2, err[-3000:])
        # Each new cycle found the last upload still held by the server.
        self.assertIn("***Could not upload web pages as upload currently in-progress***", err)

    def test_a_stop_signal_during_a_held_upload_ends_the_program_at_once(self):
        program = self.start(None)
        self.assertTrue(self.wait_for(lambda: self.server.files(), program, 120),
                        self.stderr()[-3000:])
        # The server has the first file and keeps its answer to itself.
        time.sleep(0.5)
        signalled = time.monotonic()
        program.send_signal(signal.SIGTERM)
        status = program.wait(timeout=120)
        took = time.monotonic() - signalled
        print("quit after the signal: %.1f s" % took, file=sys.stderr)
        err = self.stderr()
        self.assertEqual(status, 0, err[-3000:])
        # A held main loop acted on the signal 35 to 55 seconds late.
        self.assertLess(took, 15, err[-3000:])
        self.assertIn("FTP: Not sent (Nivo quit before the upload finished): ", err)

    def test_a_counted_run_ends_without_waiting_for_the_server(self):
        started = time.monotonic()
        program = self.start(1)
        status = program.wait(timeout=240)
        took = time.monotonic() - started
        print("one-cycle run with a held upload: %.1f s" % took, file=sys.stderr)
        err = self.stderr()
        self.assertEqual(status, 0, err[-3000:])
        self.assertTrue(self.server.files(), err[-3000:])
        # Within the 80-second limit of an upload at quit (one held run went on for 473 s).
        self.assertLess(took, 80 + 40, err[-3000:])
        self.assertIn("FTP: Not sent (Nivo quit before the upload finished): ", err)


if __name__ == "__main__":
    unittest.main()
