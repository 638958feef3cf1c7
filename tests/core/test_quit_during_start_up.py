"""Stop requests while the program starts, in real runs: a SIGTERM or SIGINT at any moment of
the start-up (also while a decoder is slow to tell who it is) ends the program in order with
status 0; a second one while it quits ends it at once; --cycles ends even when cycle boundaries
pass while the decoders are asked."""

import os
import plistlib
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import sys

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE, resources_without_decoders  # noqa: E402

FIXTURES = os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "fixtures", "decoders")
ENDS_WITHIN = 10  # seconds; generous, the quit itself takes a fraction of one


class Run:
    """One run of the program; its standard error is collected as it comes."""

    def __init__(self, arguments, identity_seconds):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env["NIVO_TEST_IDENTITY_SECONDS"] = str(identity_seconds)
        self.process = subprocess.Popen([os.environ["NIVO_EXECUTABLE"]] + arguments, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, errors="replace")
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            with self.changed:
                self.lines.append(line)
                self.changed.notify_all()

    def text(self):
        with self.changed:
            return "".join(self.lines)

    def wait_for_line(self, part, timeout=30):
        with self.changed:
            return self.changed.wait_for(lambda: any(part in line for line in self.lines),
                                         timeout)

    def wait_until_signals_are_caught(self, timeout=30):
        """Until the program has its own SIGTERM handler; before that the system's default
        action would end it, which says nothing about the program."""
        bit = 1 << (signal.SIGTERM - 1)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/status" % self.process.pid) as f:
                    for line in f:
                        if line.startswith("SigCgt:") and int(line.split()[1], 16) & bit:
                            return True
            except FileNotFoundError:
                return False
            time.sleep(0.001)
        return False

    def end(self, timeout=ENDS_WITHIN, read_to_the_end=True):
        """The exit status, or None when the program was still running after timeout."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        if read_to_the_end:
            self.read_to_the_end()
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def read_to_the_end(self):
        """What is left of standard error; it ends when every child holding it has ended."""
        self.reader.join(10)


def running(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except FileNotFoundError:
        return False
    return stat[stat.rfind(b")") + 2:].split()[0] not in (b"Z", b"X")


class QuitDuringStartUp(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, self.decoders = resources_without_decoders(self.work)
        shutil.copy(os.path.join(FIXTURES, "slow_identity.py"), self.decoders)
        self.profile = os.path.join(self.work, "profile")
        # First in, last out: the later clean-ups still find the process numbers noted here.
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def start(self, identity_seconds, *extra):
        run = Run(["--headless", "--verbose", *OFFLINE, "--profile", self.profile,
                   "--resources", self.resources,
                   "--set", "Location1decoderName=Slow Identity",
                   "--set", "Location1decoderName2="] + list(extra), identity_seconds)
        self.addCleanup(run.kill)
        return run

    def kill_recorded(self, pid_file):
        if os.path.exists(pid_file):
            with open(pid_file) as f:
                pid = int(f.read())
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            return pid
        return None

    def read_pid(self, name):
        path = os.path.join(self.decoders, name)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return int(f.read())

    def test_a_stop_at_any_moment_of_the_start_up_ends_it_in_order(self):
        # (seconds the decoder takes to answer -V, seconds after the handlers are in place)
        moments = [(20, delay) for delay in (0, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5)]
        # A quick decoder: the stop comes as its answer arrives or as the locations load.
        moments += [(0.3, delay) for delay in (0.2, 0.3, 0.4, 0.5, 0.7)]
        for index, (identity_seconds, delay) in enumerate(moments):
            number = (signal.SIGTERM, signal.SIGINT)[index % 2]
            with self.subTest(identity=identity_seconds, delay=delay, signal=number.name):
                shutil.rmtree(self.profile, ignore_errors=True)
                pid_file = os.path.join(self.decoders, "slow_identity.pid")
                if os.path.exists(pid_file):
                    os.remove(pid_file)
                run = self.start(identity_seconds)
                self.assertTrue(run.wait_until_signals_are_caught())
                time.sleep(delay)
                run.process.send_signal(number)
                status = run.end()
                self.assertEqual(status, 0, run.text()[-3000:])
                self.assertEqual(run.text().count("Nivo is quitting now."), 1)
                decoder = self.read_pid("slow_identity.pid")
                if decoder is not None:  # the decoder asked was ended with the program
                    self.assertFalse(running(decoder), run.text()[-2000:])

    def test_a_second_stop_while_quitting_ends_it_at_once(self):
        # A restart script that ignores SIGTERM holds the orderly quit for a second: the window
        # in which the second request comes.
        support = os.path.join(self.resources, "Support_Applications")
        shutil.copy(os.path.join(FIXTURES, "slow_kicker.py"),
                    os.path.join(support, "reboot_nivo.py"))
        for first, second in ((signal.SIGTERM, signal.SIGTERM), (signal.SIGINT, signal.SIGINT),
                              (signal.SIGTERM, signal.SIGINT)):
            with self.subTest(first=first.name, second=second.name):
                pid_file = os.path.join(support, "slow_kicker.pid")
                if os.path.exists(pid_file):
                    os.remove(pid_file)
                self.addCleanup(self.kill_recorded, pid_file)
                run = self.start(0, "--set", "kicker=YES")
                self.assertTrue(run.wait_for_line("elcome to Nivostat"), run.text()[-3000:])
                # The stand-in must be running (and ignoring SIGTERM) before the quit begins.
                deadline = time.monotonic() + 20
                while not os.path.exists(pid_file) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(os.path.exists(pid_file))
                run.process.send_signal(first)
                self.assertTrue(run.wait_for_line("Quitting kicker"), run.text()[-3000:])
                run.process.send_signal(second)
                status = run.end(read_to_the_end=False)
                kicker = self.kill_recorded(pid_file)  # it holds the program's standard error
                run.read_to_the_end()
                # Ended by the signal itself, not by the orderly quit (status 0).
                self.assertEqual(status, -second, run.text()[-3000:])
                self.assertIsNotNone(kicker)

        # The lock of a run ended at once does not keep the next one out.
        run = self.start(0, "--cycles", "0")
        self.assertEqual(run.end(60), 0, run.text()[-3000:])

    def test_cycles_end_when_boundaries_pass_while_the_decoders_are_asked(self):
        # At 900 times real time a cycle boundary passes every second; the decoder takes three
        # seconds to answer -V, so three of them pass during the start-up.
        run = self.start(3, "--cycles", "2", "--clock", "2026-03-01T00:00:00@900")
        status = run.end(60)
        self.assertEqual(status, 0, run.text()[-3000:])
        self.assertEqual(run.text().count("Nivo is quitting now."), 1)
        # The cycles counted are cycles that recorded: the start-up had loaded the locations.
        path = os.path.join(self.profile, "data", "Nivostat", "NivoData", "Location1", "2026",
                            "3_Nivo_Data.xml")
        with open(path, "rb") as f:
            samples = plistlib.load(f)["sampleArray"]
        real = [s for s in samples if s.get("validation") == 4]
        self.assertGreaterEqual(len(real), 1)
        for sample in real:
            self.assertAlmostEqual(sample["temperature_C"], 6.5, places=4)


if __name__ == "__main__":
    unittest.main()
