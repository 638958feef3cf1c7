"""The preloaded guard of the test runs: a lookup or a connection beyond loopback is refused and
noted; loopback names and addresses work as before."""

import os
import socket
import subprocess
import sys
import tempfile
import unittest

PROBE = r"""
import socket, sys
what, target = sys.argv[1], sys.argv[2]
try:
    if what == "lookup":
        socket.getaddrinfo(target, 80)
    else:
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        port = server.getsockname()[1] if target == "loopback" else 80
        address = "127.0.0.1" if target == "loopback" else target
        socket.create_connection((address, port), timeout=2).close()
    print("reached")
except OSError as error:
    print("refused", error)
"""


class LoopbackOnly(unittest.TestCase):
    def probe(self, what, target):
        work = tempfile.mkdtemp()
        log = os.path.join(work, "refusals.log")
        environment = dict(os.environ, LD_PRELOAD=os.environ["NIVO_LOOPBACK_ONLY"])
        environment["NIVO_NETWORK_REFUSALS"] = log
        result = subprocess.run(
            [sys.executable, "-c", PROBE, what, target],
            capture_output=True,
            text=True,
            env=environment,
            timeout=60,
        )
        noted = open(log).read() if os.path.exists(log) else ""
        return result.stdout, noted

    def test_public_name_is_refused_and_noted(self):
        out, noted = self.probe("lookup", "www.example.org")
        self.assertIn("refused", out)
        self.assertIn("www.example.org", noted)

    def test_public_address_is_refused_and_noted(self):
        out, noted = self.probe("connect", "192.0.2.1")
        self.assertIn("refused", out)
        self.assertIn("192.0.2.1", noted)

    def test_loopback_passes(self):
        for what, target in [("lookup", "localhost"), ("lookup", "127.0.0.1"), ("connect", "loopback")]:
            with self.subTest(what=what, target=target):
                out, noted = self.probe(what, target)
                self.assertIn("reached", out)
                self.assertEqual(noted, "")


if __name__ == "__main__":
    unittest.main()
