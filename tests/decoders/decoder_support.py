"""Helpers for the decoder tests: a loopback HTTP server serving recorded answers, a runner
that starts a decoder as Nivostat does, and a reader that reads the output the way Nivostat
reads it."""

import http.server
import os
import subprocess
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("NIVO_SOURCE_DIR") or os.path.dirname(os.path.dirname(HERE))
DECODER_DIR = os.path.join(SOURCE_DIR, "Resources", "Decoders")
ANSWERS_DIR = os.path.join(SOURCE_DIR, "tests", "fixtures", "decoder_answers")

OPEN_METEO = os.path.join(DECODER_DIR, "open_meteo_decoder.py")
METAR = os.path.join(DECODER_DIR, "metar_decoder.py")
SIMULATED = os.path.join(DECODER_DIR, "simulated_station.py")


def answer(name):
    with open(os.path.join(ANSWERS_DIR, name), "rb") as f:
        return f.read()


class Reply:
    """What the server sends for one path: a status and a body, or a way to misbehave."""

    def __init__(self, body=b"", status=200, content_type="application/json", hang=False,
                 drip=False):
        self.body, self.status, self.content_type = body, status, content_type
        self.hang, self.drip = hang, drip


class AnswerServer:
    """A threading HTTP server on a free loopback port. Routes map a path to a Reply or to a
    function of the query (a dict of single values) returning one. Requests are recorded.
    Also works as an HTTP proxy: a request for an absolute URL is routed by its path."""

    def __init__(self, routes):
        self.routes = routes
        self.requests = []
        self.stopping = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                parts = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(parts.query))
                server.requests.append((self.path, query))
                route = server.routes.get(parts.path)
                reply = route(query) if callable(route) else route
                if reply is None:
                    reply = Reply(b"not found", 404, "text/plain")
                if reply.hang:
                    server.stopping.wait(60)
                    return
                self.send_response(reply.status)
                self.send_header("Content-Type", reply.content_type)
                if reply.drip:
                    self.send_header("Content-Length", "1000000")
                    self.end_headers()
                    while not server.stopping.wait(0.1):
                        try:
                            self.wfile.write(b" ")
                            self.wfile.flush()
                        except OSError:
                            return
                    return
                self.send_header("Content-Length", str(len(reply.body)))
                self.end_headers()
                self.wfile.write(reply.body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, args=(0.05,), daemon=True)

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.httpd.server_address[1]

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()


def decoder_env(server_url=None, **extra):
    env = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/tmp"), "LC_ALL": "C.UTF-8",
           "TZ": "Europe/London"}
    if os.environ.get("NIVO_PROXY_MODULE_DIR"):
        env["NIVO_PROXY_MODULE_DIR"] = os.environ["NIVO_PROXY_MODULE_DIR"]
    if server_url:
        env["NIVO_OPEN_METEO_URL"] = server_url + "/v1/forecast"
        env["NIVO_OPEN_METEO_GEOCODING_URL"] = server_url + "/v1/search"
        env["NIVO_METAR_URL"] = server_url + "/api/data"
    env.update(extra)
    return env


class Run:
    def __init__(self, done, seconds):
        self.returncode, self.stdout, self.stderr = done.returncode, done.stdout, done.stderr
        self.seconds = seconds


def run_decoder(decoder, args, env, timeout=90):
    """Starts the decoder directly, as Nivostat does (no shell, its own #! line)."""
    started = time.monotonic()
    done = subprocess.run([decoder] + list(args), env=env, capture_output=True, timeout=timeout,
                          cwd=DECODER_DIR)
    return Run(done, time.monotonic() - started)


def frame(*lines):
    """The bytes a decoder prints for these lines: an empty first line, CR LF after each."""
    return "".join(line + "\r\n" for line in ("",) + lines).encode("ascii")


# The reader below follows Nivostat's own rules, so a test can check what the program will see.

def normalise(text):
    out = []
    previous_blank = False  # the last character copied was a blank or tab from the input
    for ch in text:
        if ch in "\r\n\x85":
            out.append(" ")
            previous_blank = False
        elif ch in " \t":
            if previous_blank:
                continue
            out.append(ch)
            previous_blank = True
        else:
            out.append(ch)
            previous_blank = False
    return "".join(out)


def read_number(text, key):
    position = text.find(key, 1)
    if position < 0 or position >= 1000000:
        return None
    first = text.find(" ", position)
    if first < 0:
        return None
    second = text.find(" ", first + 1)
    if second < 0:
        return None
    word = text[first + 1:second].strip()
    number = ""
    for index, ch in enumerate(word):
        if ch.isdigit() or ch == "." or (index == 0 and ch in "+-"):
            number += ch
        else:
            break
    try:
        return float(number)
    except ValueError:
        return None


def read_text(text, key, start=1):
    """(value, position after the closing quote) or (None, -1)."""
    position = text.find(key, start)
    if position < 0 or position >= 1000000:
        return None, -1
    opening = text.find('"', position)
    if opening < 0:
        return None, -1
    closing = text.find('"', opening + 1)
    if closing < 0:
        return None, -1
    return text[opening + 1:closing], closing + 1


def read_lookup(text):
    rows = []
    position = 1
    while True:
        service, position = read_text(text, "service:", position)
        if service is None:
            break
        city, position = read_text(text, "location:", position)
        if city is None:
            break
        code, position = read_text(text, "url:", position)
        if code is None:
            break
        rows.append((service, city, code))
    return rows
