#!/usr/bin/env python3
"""OMGetProxies.fetch() with the proxy given through the environment.

libproxy reads the environment once per process, so every case runs in a fresh interpreter
with an environment of its own (no desktop session, so only the environment counts)."""

import json
import os
import subprocess
import sys
import unittest

MODULE_DIR = os.environ.get("NIVO_PROXY_MODULE_DIR", "")

PROBE = """
import json, sys
sys.path.insert(0, sys.argv[1])
import OMGetProxies
try:
    result = OMGetProxies.fetch(*json.loads(sys.argv[2]))
except TypeError as error:
    result = {"TypeError": str(error)}
print(json.dumps({"result": result, "types": [type(v).__name__ for v in result.values()]}))
"""


def fetch(env_vars, args=()):
    env = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/tmp")}
    env.update(env_vars)
    done = subprocess.run(
        [sys.executable, "-c", PROBE, MODULE_DIR, json.dumps(list(args))],
        env=env, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("probe failed: " + done.stderr)
    return json.loads(done.stdout)


@unittest.skipUnless(MODULE_DIR and os.path.isdir(MODULE_DIR), "NIVO_PROXY_MODULE_DIR not set")
class FetchTest(unittest.TestCase):
    P = "http_proxy"
    CASES = [
        # (name, environment, host, port)
        ("host and port", {P: "http://proxy.example.net:8080"}, "proxy.example.net", 8080),
        ("upper-case variable", {"HTTP_PROXY": "http://proxy.example.net:3128"},
         "proxy.example.net", 3128),
        ("user and password are not the host", {P: "http://user:secret@cache.example.org:3128/"},
         "cache.example.org", 3128),
        ("no scheme reads as http", {P: "cache.example.org:8000"}, "cache.example.org", 8000),
        ("no port is the http default", {P: "http://cache.example.org"}, "cache.example.org", 80),
        ("port keeps its low 16 bits", {P: "http://proxy.example.net:70000"},
         "proxy.example.net", 4464),
        ("IPv6 literal", {P: "http://[2001:db8::1]:8080"}, "2001:db8::1", 8080),
        ("no proxy configured", {}, "", 0),
        ("example.com excluded by no_proxy",
         {P: "http://proxy.example.net:8080", "no_proxy": "www.example.com"}, "", 0),
        ("a SOCKS proxy is no HTTP proxy", {P: "socks5://socks.example.net:1080"}, "", 0),
        ("host of 299 characters fits", {P: "http://" + "h" * 299 + ":8080"}, "h" * 299, 8080),
        ("host of 300 characters is unreadable", {P: "http://" + "h" * 300 + ":8080"}, "", 0),
        ("port that is not a number", {P: "http://proxy.example.net:80a"}, "", 0),
        ("non-ASCII host", {P: "http://pr\u00f6xy.example.net:8080"}, "", 0),
    ]

    def test_fetch(self):
        for name, env, host, port in self.CASES:
            with self.subTest(name):
                answer = fetch(env)
                self.assertEqual(answer["result"], {"host": host, "port": port})
                self.assertEqual(answer["types"], ["str", "int"])

    def test_arguments_are_refused(self):
        answer = fetch({}, args=[1])
        self.assertIn("TypeError", answer["result"])


if __name__ == "__main__":
    unittest.main()
