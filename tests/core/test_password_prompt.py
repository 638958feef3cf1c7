"""The password command on a terminal: it asks, the typed password is not echoed, the terminal
gets its echo back, and the password lands in the private file of the profile."""

import json
import os
import pty
import select
import shutil
import stat
import tempfile
import termios
import time
import unittest

PASSWORD = "typed-Secret-42"


def read_until(fd, wanted, limit=30):
    seen = b""
    end = time.monotonic() + limit
    while wanted not in seen and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return seen


class PasswordPrompt(unittest.TestCase):
    def setUp(self):
        self.profile = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.profile, ignore_errors=True)

    def test_typed_password_is_not_echoed(self):
        env = dict(os.environ)
        env["NIVO_SECRET_STORE"] = "file"
        env.pop("DISPLAY", None)
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(os.environ["NIVO_EXECUTABLE"],
                      [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile,
                       "password", "smtp"], env)
        try:
            prompt = read_until(fd, b"password: ")
            self.assertIn(b"SMTP password: ", prompt)
            self.assertFalse(termios.tcgetattr(fd)[3] & termios.ECHO)
            os.write(fd, PASSWORD.encode() + b"\n")
            rest = read_until(fd, b"stored in")
            rest += read_until(fd, b"\n")
        finally:
            _, status = os.waitpid(pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 0, (prompt + rest).decode())
        self.assertNotIn(PASSWORD.encode(), prompt + rest)
        self.assertTrue(termios.tcgetattr(fd)[3] & termios.ECHO)
        os.close(fd)

        path = os.path.join(self.profile, "config", "Nivostat", "secrets.json")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        with open(path, encoding="utf-8") as f:
            self.assertEqual(json.load(f), {"Nivo SMTP Password": PASSWORD})


if __name__ == "__main__":
    unittest.main()
