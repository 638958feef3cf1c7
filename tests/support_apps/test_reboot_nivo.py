#!/usr/bin/env python3
"""The restart script with a stand-in program that starts it the way Nivostat does (as its
child, output to a pipe) and records every start to a file."""

import json
import os
import signal
import subprocess
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("NIVO_SOURCE_DIR") or os.path.dirname(os.path.dirname(HERE))
KICKER = os.path.join(SOURCE_DIR, "Resources", "Support_Applications", "reboot_nivo.py")
SIGTERM_BIT = 1 << (signal.SIGTERM - 1)

# Records its start; on the first start launches the kicker, waits until it watches (its SIGTERM
# handler is in), then crashes or quits as FAKE_MODE says. Later starts only record.
FAKE_PROGRAM = textwrap.dedent("""\
    #!/usr/bin/python3
    import json, os, signal, subprocess, sys, time
    record = os.environ["FAKE_RECORD"]
    first = not os.path.exists(record)
    with open(record, "a") as f:
        f.write(json.dumps({"argv": sys.argv, "pid": os.getpid(), "sid": os.getsid(0),
                            "stderr": os.readlink("/proc/self/fd/2")}) + "\\n")
    if not first:
        sys.exit(0)
    # Nivostat hands the script its own standard output and error.
    kicker = subprocess.Popen([os.environ["FAKE_KICKER"]] + sys.argv)
    with open(record + ".kicker", "w") as f:
        f.write(str(kicker.pid))
    while True:
        with open("/proc/%d/status" % kicker.pid) as f:
            caught = [l for l in f if l.startswith("SigCgt:")][0].split()[1]
        if int(caught, 16) & (1 << (signal.SIGTERM - 1)):
            break
        time.sleep(0.02)
    if os.environ["FAKE_MODE"] == "quit":
        kicker.terminate()
        kicker.wait()
        sys.exit(0)
    os._exit(1)  # as the watchdog ends a hung program: at once, nothing cleaned up
""")


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return False
    return state not in ("Z", "X")


def wait_for(condition, limit=60.0):
    """Waits until condition() holds; the limit only keeps a broken script from hanging the test."""
    end = time.monotonic() + limit
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("gave up waiting")
        time.sleep(0.05)


class RebootTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.dir.name, "starts.jsonl")
        self.program = os.path.join(self.dir.name, "fake program")
        with open(self.program, "w") as f:
            f.write(FAKE_PROGRAM)
        os.chmod(self.program, 0o755)
        self.env = {"PATH": "/usr/bin:/bin", "FAKE_RECORD": self.record, "FAKE_KICKER": KICKER}
        self.started = []

    def tearDown(self):
        for pid in self.started:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.dir.cleanup()

    def starts(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [json.loads(line) for line in f]

    def run_program(self, mode, stderr=None):
        env = dict(self.env, FAKE_MODE=mode)
        fake = subprocess.run([self.program, "--profile", "/tmp/some profile", "--headless"],
                              env=env, timeout=60, stderr=stderr)
        with open(self.record + ".kicker") as f:
            kicker = int(f.read())
        return fake.returncode, kicker

    def test_program_that_died_is_started_again(self):
        code, kicker = self.run_program("crash")
        self.assertEqual(code, 1)
        wait_for(lambda: len(self.starts()) >= 2)
        first, second = self.starts()[:2]
        self.started.append(second["pid"])
        self.assertEqual(second["argv"], first["argv"])  # same executable, same arguments
        self.assertEqual(second["sid"], second["pid"])  # detached: a session of its own
        wait_for(lambda: not running(kicker))  # the script ends once it has restarted
        self.assertEqual(len(self.starts()), 2)

    def test_restarted_program_keeps_the_standard_streams(self):
        # Its log goes where the first program's went (a journal, a terminal), not nowhere.
        log = os.path.join(self.dir.name, "program.log")
        with open(log, "w") as f:
            self.run_program("crash", stderr=f)
        wait_for(lambda: len(self.starts()) >= 2)
        first, second = self.starts()[:2]
        self.started.append(second["pid"])
        self.assertEqual(first["stderr"], log)
        self.assertEqual(second["stderr"], log)

    def test_no_restart_after_a_normal_quit(self):
        code, kicker = self.run_program("quit")
        self.assertEqual(code, 0)
        wait_for(lambda: not running(kicker))
        # With the script gone nothing can start the program again.
        self.assertEqual(len(self.starts()), 1)

    def test_watched_process_named_in_the_environment(self):
        watched = subprocess.Popen(["/bin/sleep", "600"])
        self.started.append(watched.pid)
        kicker = subprocess.Popen([KICKER, self.program, "again"],
                                  env=dict(self.env, NIVO_WATCH_PID=str(watched.pid)),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.catches_sigterm(kicker.pid))
        watched.kill()  # not collected yet: a zombie has ended too
        self.assertEqual(kicker.wait(timeout=60), 0)
        watched.wait()
        wait_for(lambda: len(self.starts()) == 1)
        start = self.starts()[0]
        self.started.append(start["pid"])
        self.assertEqual(start["argv"][1:], ["again"])

    def test_terminated_script_exits_without_restarting(self):
        watched = subprocess.Popen(["/bin/sleep", "600"])
        self.started.append(watched.pid)
        kicker = subprocess.Popen([KICKER, self.program],
                                  env=dict(self.env, NIVO_WATCH_PID=str(watched.pid)))
        wait_for(lambda: self.catches_sigterm(kicker.pid))
        kicker.terminate()
        self.assertEqual(kicker.wait(timeout=60), 0)
        watched.kill()
        watched.wait()
        self.assertEqual(self.starts(), [])

    def test_usage(self):
        for name, args, env in (("no executable", [], {}),
                                ("bad process number", ["/bin/true"], {"NIVO_WATCH_PID": "x"})):
            with self.subTest(name):
                done = subprocess.run([KICKER] + args, env=dict(self.env, **env),
                                      capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr)

    @staticmethod
    def catches_sigterm(pid):
        with open("/proc/%d/status" % pid) as f:
            caught = [line for line in f if line.startswith("SigCgt:")][0].split()[1]
        return bool(int(caught, 16) & SIGTERM_BIT)


if __name__ == "__main__":
    unittest.main()
