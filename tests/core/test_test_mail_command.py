"""nivostat test-mail [1|2]: the test e-mail reaches a real SMTP server on loopback with the
test text, the command says so and ends with 0; a refused recipient or a server that is not
there ends with 1 and the cause."""

import glob
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from nivo_resources import resources_without_decoders  # noqa: E402

EXE = os.environ["NIVO_EXECUTABLE"]
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support",
                      "smtp_server.py")


class TestMailCommand(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="nivo-test-mail-")
        self.resources, _ = resources_without_decoders(self.work)
        self.profile = os.path.join(self.work, "profile")
        self.out = os.path.join(self.work, "mail")
        os.mkdir(self.out)
        self.server = subprocess.Popen(["/usr/bin/python3", SERVER, "--out", self.out,
                                        "--refuse", "nobody@example.org"],
                                       stdout=subprocess.PIPE, text=True)
        line = self.server.stdout.readline()
        self.assertTrue(line.startswith("PORT "), line)
        self.port = int(line.split()[1])
        self.env = dict(os.environ, LC_ALL="C.UTF-8", NIVO_SECRET_STORE="file")
        self.env.pop("DISPLAY", None)

    def tearDown(self):
        self.server.terminate()
        self.server.wait(timeout=30)
        self.server.stdout.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def nivostat(self, *args, server=None):
        settings = ["SMTPServer=smtp://127.0.0.1:%d" % (server or self.port), "SMTPAllowPlain=YES",
                    "Email1=me@example.org", "Email2=nobody@example.org",
                    "UserText=From the command test", "Location3InUse=NO"]
        arguments = [EXE, "--profile", self.profile, "--resources", self.resources]
        for setting in settings:
            arguments += ["--set", setting]
        return subprocess.run(arguments + list(args), env=self.env, capture_output=True, text=True,
                              timeout=120)

    def messages(self):
        found = []
        for path in sorted(glob.glob(os.path.join(self.out, "*.json"))):
            with open(path, encoding="utf-8") as f:
                found.append(json.load(f))
        return found

    def test_the_test_mail_reaches_address_1(self):
        sent = self.nivostat("test-mail")
        self.assertEqual(sent.returncode, 0, sent.stderr)
        self.assertEqual(sent.stdout,
                         "Mail Test OK: Nivo has successfully sent a test email to "
                         "me@example.org.\n")
        messages = self.messages()
        self.assertEqual(len(messages), 1)
        self.assertEqual(messages[0]["subject"], "Nivo Test Email.")
        self.assertEqual(messages[0]["rcpt_tos"], ["me@example.org"])
        body = messages[0]["body"]
        self.assertIn("Location 1: GLASGOW, United Kingdom", body)
        self.assertIn("Location 3: Not In Use", body)
        self.assertIn("User Text: From the command test", body)

    def test_a_refused_address_gives_the_cause(self):
        refused = self.nivostat("test-mail", "2")
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stdout, "")
        last = refused.stderr.strip().splitlines()[-1]
        self.assertTrue(last.startswith("nivostat test-mail: Mail Test Failed: "), last)
        self.assertIn("nobody@example.org", last)
        self.assertIn("550", last)
        self.assertEqual(self.messages(), [])

    def test_no_server_gives_the_cause(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            closed = probe.getsockname()[1]
        failed = self.nivostat("test-mail", "1", server=closed)
        self.assertEqual(failed.returncode, 1)
        last = failed.stderr.strip().splitlines()[-1]
        self.assertIn("Mail Test Failed", last)
        self.assertRegex(last.lower(), "refused|connect")

    def test_bad_arguments(self):
        for args, code, message in ((["test-mail", "3"], 2, "1 or 2"),
                                    (["test-mail", "1", "2"], 2, "1 or 2"),
                                    (["--set", "Email1=", "test-mail"], 1, "no address 1")):
            with self.subTest(args):
                result = self.nivostat(*args)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
