"""Nivostat under a service manager: readiness, watchdog pings and stopping reach the manager's
notify socket, and standard error carries each log entry once, with the journal's priority when
standard error is the journal; the developer console lines only with --verbose."""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import unittest

SIMULATED = ["--set", "Location1decoderName=Simulated station", "--set", "Location1_URL=Glasgow",
             "--set", "Location1decoderName2=", "--set", "Location2InUse=NO",
             "--set", "Location3InUse=NO", "--set", "imageryOn1=NO", "--set", "imageryOn2=NO",
             "--set", "imageryOn3=NO", "--set", "checkUpdates=NO"]
DEVELOPER_LINES = ["saveDataSet: Saving", "Load Dictionary", "Main Controller initialised"]


def headless_environment():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("NOTIFY_SOCKET", None)
    env.pop("JOURNAL_STREAM", None)
    return env


class ServiceRun(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.profile = os.path.join(self.work, "profile")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def arguments(self, *extra):
        return [os.environ["NIVO_EXECUTABLE"], "--headless", "--profile", self.profile,
                "--cycles", "2", "--clock", "2026-03-01T00:00:00@600"] + SIMULATED + list(extra)

    def run_with_stderr_as_journal(self, *extra):
        """Runs with standard error on a pipe that JOURNAL_STREAM names; returns its lines."""
        read_end, write_end = os.pipe()
        status = os.fstat(write_end)
        env = headless_environment()
        env["JOURNAL_STREAM"] = "%d:%d" % (status.st_dev, status.st_ino)
        process = subprocess.Popen(self.arguments(*extra), env=env, stdout=subprocess.DEVNULL,
                                   stderr=write_end)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as stream:
            output = stream.read().decode("utf-8", "replace")
        self.assertEqual(process.wait(timeout=240), 0, output[-3000:])
        return output.splitlines()

    def test_journal_lines_carry_priorities(self):
        lines = self.run_with_stderr_as_journal()
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, r"^<[0-7]>\S", line)
            # The journal stamps each line itself.
            self.assertNotRegex(line, r"^<\d>\d\d:\d\d:\d\d ")
        for developer in DEVELOPER_LINES:
            self.assertFalse([line for line in lines if developer in line], developer)
        self.assertEqual(len([line for line in lines if line == "<6>Finished loading."]), 1)
        self.assertTrue([line for line in lines if line.startswith("<6>Temperature ")], lines)

    def test_plain_standard_error(self):
        rows = [("quiet", [], False), ("verbose", ["--verbose"], True)]
        for name, extra, verbose in rows:
            with self.subTest(name):
                shutil.rmtree(self.profile, ignore_errors=True)
                run = subprocess.run(self.arguments(*extra), env=headless_environment(),
                                     capture_output=True, text=True, timeout=240)
                self.assertEqual(run.returncode, 0, run.stderr[-3000:])
                lines = run.stderr.splitlines()
                self.assertFalse([line for line in lines if re.match(r"^<\d>", line)])
                self.assertEqual(len([line for line in lines
                                      if line.endswith("  Finished loading.")]), 1, lines)
                self.assertFalse([line for line in lines if not line.strip()])
                found = [line for line in lines if "saveDataSet: Saving" in line]
                self.assertEqual(bool(found), verbose, run.stderr[-3000:])

    def test_service_manager_is_told(self):
        address = os.path.join(self.work, "notify")
        server = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        server.bind(address)
        server.settimeout(0.5)
        received = []
        done = threading.Event()

        def listen():
            while not done.is_set():
                try:
                    received.append(server.recv(4096).decode())
                except socket.timeout:
                    continue

        listener = threading.Thread(target=listen)
        listener.start()
        try:
            env = headless_environment()
            env["NOTIFY_SOCKET"] = address
            env["WATCHDOG_USEC"] = "120000000"
            run = subprocess.run(self.arguments(), env=env, capture_output=True, text=True,
                                 timeout=240)
        finally:
            done.set()
            listener.join()
            server.close()
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        states = [line for message in received for line in message.splitlines()]
        self.assertIn("READY=1", states)
        self.assertIn("STOPPING=1", states)
        self.assertIn("WATCHDOG=1", states)
        self.assertEqual(states.count("READY=1"), 1)
        # Ready once the start-up is over, stopping only when the quit begins.
        self.assertLess(states.index("READY=1"), states.index("STOPPING=1"))


if __name__ == "__main__":
    unittest.main()
