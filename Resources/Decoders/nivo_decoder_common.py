"""What every Nivostat decoder shares: the command line, the output frame, HTTP through the
system's proxy, and the overall time limit.

This file is not executable on purpose: Nivostat registers only the executables of this folder.

Output frame: plain ASCII, one key per line, each line ended by CR LF, and a first line that is
empty because Nivostat does not look for a key at the very first character. A number is the key,
one blank and the number; a text is the key directly followed by the text in double quotes.
Everything is collected first and written only when the run succeeded, so a failed run prints
nothing of the frame.
"""

import glob
import http.client
import ipaddress
import json
import math
import os
import re
import sys
import threading
import time
import unicodedata
import urllib.error
import urllib.parse
import urllib.request

DEFAULT_TIME_LIMIT = 60.0
USER_AGENT = "Nivostat-decoder/1.0 (+https://open-meteo.com, https://aviationweather.gov)"


class DecoderError(Exception):
    """A failure that ends the run with a short message on standard error."""


def ascii_text(value):
    """The text as frame-safe ASCII: accents dropped, no quotes, no line ends."""
    decomposed = unicodedata.normalize("NFKD", str(value))
    kept = []
    for ch in decomposed:
        if unicodedata.combining(ch):
            continue
        if ch == '"':
            ch = "'"
        elif ch in "\r\n\t\x85\u2028\u2029" or unicodedata.category(ch).startswith("C"):
            ch = " "
        elif ord(ch) > 126:
            ch = "?"
        kept.append(ch)
    return " ".join("".join(kept).split())


def format_number(value, decimals):
    """Fixed-point text (never an exponent, never "-0.0")."""
    text = "%.*f" % (decimals, value)
    if float(text) == 0.0:
        text = "%.*f" % (decimals, 0.0)
    return text


class Frame:
    """The output of one run, written at the end in one piece."""

    def __init__(self):
        self._lines = [""]

    def number(self, key, value, decimals=1):
        if value is None:
            return
        value = float(value)
        if math.isfinite(value):
            self._lines.append("%s: %s" % (key, format_number(value, decimals)))

    def text(self, key, value):
        if value is None:
            return
        self._lines.append('%s:"%s"' % (key, ascii_text(value)))

    def has_values(self):
        return len(self._lines) > 1

    def write(self):
        data = "".join(line + "\r\n" for line in self._lines).encode("ascii")
        out = sys.stdout.buffer
        out.write(data)
        out.flush()


def identity(frame, name, version, comment):
    frame.number("protocolversion", 1, 0)
    frame.text("decodername", name)
    frame.text("authorname", "Nivostat")
    frame.text("decoderversionnumber", version)
    frame.text("decodercomment", comment)


def search_text(argument):
    """The lookup text without the double quotes Nivostat puts around it."""
    text = argument.strip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1]
    return text.strip()


def time_limit():
    try:
        seconds = float(os.environ.get("NIVO_DECODER_TIMEOUT", ""))
    except ValueError:
        return DEFAULT_TIME_LIMIT
    if not math.isfinite(seconds) or seconds <= 0:
        return DEFAULT_TIME_LIMIT
    return min(seconds, DEFAULT_TIME_LIMIT)


def _system_proxy():
    """(host, port) from OMGetProxies; ("", 0) for a direct connection; None without the module."""
    here = os.path.dirname(os.path.realpath(__file__))
    # Installed in <prefix>/share/nivostat/Decoders, the module is in
    # <prefix>/lib[/<architecture>]/nivostat/python3; in a build tree it is built in
    # <build>/proxy_module beside <build>/Resources/Decoders.
    prefix = os.path.join(here, os.pardir, os.pardir, os.pardir)
    installed = sorted(glob.glob(os.path.join(prefix, "lib*", "nivostat", "python3")) +
                       glob.glob(os.path.join(prefix, "lib", "*", "nivostat", "python3")))
    for folder in [os.path.join(here, os.pardir, os.pardir, "proxy_module"),
                   os.environ.get("NIVO_PROXY_MODULE_DIR")] + installed:
        if folder and os.path.isdir(folder) and folder not in sys.path:
            sys.path.insert(0, folder)
    try:
        import OMGetProxies  # noqa: E402 (optional, built beside the program)

        answer = OMGetProxies.fetch()
        host = str(answer.get("host", ""))
        port = int(answer.get("port", 0))
    except Exception:  # a missing or broken module means: no opinion
        return None
    return (host, port) if host and port > 0 else ("", 0)


def is_address(host):
    """An IP address or a dotted host name: a place name typed for a search is neither."""
    try:
        ipaddress.ip_address(host)
        return True
    except ValueError:
        return host == "localhost" or re.fullmatch(r"[a-z0-9-]+(\.[a-z0-9-]+)+", host) is not None


def _is_local(host):
    """This machine or the local network (a station's own address): never through a proxy."""
    if not host:
        return False
    if host.lower() == "localhost" or host.lower().endswith(".local"):
        return True
    try:
        address = ipaddress.ip_address(host.strip("[]"))
    except ValueError:
        return False
    return address.is_loopback or address.is_private or address.is_link_local


class Http:
    """HTTP(S) reads through the system's proxy, each bounded by what is left of the time limit."""

    def __init__(self, deadline):
        self._deadline = deadline
        self._proxy = _system_proxy()

    @property
    def deadline(self):
        """The run's time limit, for a decoder's own reads beside HTTP (a station's socket)."""
        return self._deadline

    def _opener(self, url):
        host = urllib.parse.urlsplit(url).hostname
        if _is_local(host):
            return urllib.request.build_opener(urllib.request.ProxyHandler({}))
        if self._proxy is None:  # no module: urllib's own reading of the environment
            return urllib.request.build_opener()
        proxy_host, port = self._proxy
        if not proxy_host:
            return urllib.request.build_opener(urllib.request.ProxyHandler({}))
        if ":" in proxy_host:
            proxy_host = "[%s]" % proxy_host
        address = "http://%s:%d" % (proxy_host, port)
        return urllib.request.build_opener(
            urllib.request.ProxyHandler({"http": address, "https": address}))

    def get(self, url):
        """The body of a 200 answer (empty for 204); raises DecoderError for anything else."""
        remaining = self._deadline.remaining()
        request = urllib.request.Request(url, headers={"User-Agent": USER_AGENT})
        try:
            with self._opener(url).open(request, timeout=remaining) as answer:
                status = answer.status
                body = answer.read()
        except urllib.error.HTTPError as error:
            raise DecoderError("HTTP error %d from %s" % (error.code, _site(url)))
        except (urllib.error.URLError, http.client.HTTPException, OSError, ValueError) as error:
            reason = getattr(error, "reason", None) or error or type(error).__name__
            raise DecoderError("cannot read %s: %s" % (_site(url), reason))
        if status == 204:  # some services answer "nothing found" with no content
            return b""
        if status != 200:
            raise DecoderError("HTTP status %d from %s" % (status, _site(url)))
        return body

    def get_json(self, url):
        return json_body(self.get(url), url)


def json_body(body, url):
    try:
        return json.loads(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise DecoderError("the answer from %s is not JSON" % _site(url))


def _site(url):
    return urllib.parse.urlsplit(url).netloc or url


def base_url(variable, default):
    return (os.environ.get(variable) or default).rstrip("/")


class Deadline:
    """The run's overall time limit. Each read gets what is left of it; should the run still be
    going when it passes (a server that drips its answer, a proxy lookup that hangs), a timer
    thread ends the process. Only one of the two finishes the run: the thread, or the writer of
    the frame."""

    def __init__(self, seconds, name):
        self._seconds = seconds
        self._name = name
        self._end = time.monotonic() + seconds
        self._finish = threading.Lock()
        self._timer = threading.Timer(seconds, self._expired)
        self._timer.daemon = True
        self._timer.start()

    def _expired(self):
        if self._finish.acquire(blocking=False):
            sys.stderr.write("%s: gave up after %g seconds\n" % (self._name, self._seconds))
            sys.stderr.flush()
            os._exit(1)

    def remaining(self):
        left = self._end - time.monotonic()
        if left <= 0:
            raise DecoderError("gave up after %g seconds" % self._seconds)
        return left

    def finish(self):
        """From here on the time limit no longer ends the run."""
        self._finish.acquire()  # blocks for good when the timer thread is already ending it
        self._timer.cancel()


USAGE = "usage: %s -V | -W SOURCE | -L \"SEARCH TEXT\""


def run(program, weather, lookup, describe, network=True):
    """Runs one decoder: describe(frame), weather(frame, http, source), lookup(frame, http, text).

    Exit status 0 when the frame was written; 1 on any failure, with nothing on standard output;
    2 for a bad command line."""
    name = os.path.basename(program)
    args = sys.argv[1:]
    if args in (["-h"], ["--help"]):
        sys.stdout.write(USAGE % name + "\n"
                         "  -V         the decoder's protocol version and name\n"
                         "  -W SOURCE  the current weather at SOURCE, as OBS. lines\n"
                         "  -L TEXT    the places matching TEXT, as service, location, url lines\n")
        return 0
    if args and args[0].startswith("-") and args[0] not in ("-V", "-W", "-L"):
        sys.stderr.write("%s: unknown option %s\n" % (name, args[0]) + USAGE % name + "\n")
        return 2
    if not args or args[0] not in ("-V", "-W", "-L") or len(args) != (1 if args[0] == "-V" else 2):
        sys.stderr.write(USAGE % name + "\n")
        return 2
    frame = Frame()
    if args[0] == "-V":
        describe(frame)
        frame.write()
        return 0
    deadline = Deadline(time_limit(), name)
    try:
        http = Http(deadline) if network else None
        if args[0] == "-W":
            weather(frame, http, args[1])
        else:
            lookup(frame, http, search_text(args[1]))
    except DecoderError as error:
        deadline.finish()
        sys.stderr.write("%s: %s\n" % (name, error))
        return 1
    deadline.finish()
    if not frame.has_values():
        sys.stderr.write("%s: no values received\n" % name)
        return 1
    frame.write()
    return 0
