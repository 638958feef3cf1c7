"""The weather networks' upload servers on loopback, answering as their services document:
Weather Underground's updateweatherstation.php, PWSweather's submitwx, the Met Office WOW's
automaticreading and Windy's /pws/update/<key> (HTTP GET), and an APRS-IS server for CWOP (the
login line, "# logresp", then packets). Each records what it was sent; each can be taken down
and brought up again on the same port."""

import calendar
import glob
import http.server
import os
import plistlib
import re
import socket
import socketserver
import threading
import time
import urllib.parse

WU_PATH = "/weatherstation/updateweatherstation.php"
PWS_PATH = "/api/v1/submitwx"
WOW_PATH = "/automaticreading"
WINDY_PATH = "/pws/update/"


def aprs_passcode(call):
    """The APRS-IS passcode of a radio amateur's call sign."""
    call = call.upper().split("-")[0][:10]
    code = 0x73E2
    for i in range(0, len(call), 2):
        code ^= ord(call[i]) << 8
        if i + 1 < len(call):
            code ^= ord(call[i + 1])
    return code & 0x7FFF


class _Restartable:
    """A server on a fixed loopback port, serving on its own thread until taken down."""

    def __init__(self):
        self.port = None
        self.server = None
        self.thread = None

    def make(self, port):
        raise NotImplementedError

    def up(self):
        self.server = self.make(self.port or 0)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,),
                                       daemon=True)
        self.thread.start()
        return self

    def down(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.thread.join()
            self.server = None


class HttpNetworks(_Restartable):
    """The four HTTP services on one port, told apart by their paths; requests[service] lists
    the query of each request (name -> value, each given once)."""

    def __init__(self):
        super().__init__()
        self.requests = {"wu": [], "pwsweather": [], "wow": [], "windy": []}
        self.windy_keys = []
        self.lock = threading.Lock()

    def make(self, port):
        networks = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body):
                data = body.encode()
                self.send_response(status)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True,
                                               strict_parsing=True)
                query = dict(pairs)
                if len(query) != len(pairs):
                    self.answer(400, "a field given twice")
                    return
                if url.path == WU_PATH:
                    service = "wu"
                elif url.path == PWS_PATH:
                    service = "pwsweather"
                elif url.path == WOW_PATH:
                    service = "wow"
                elif url.path.startswith(WINDY_PATH):
                    service = "windy"
                    with networks.lock:
                        networks.windy_keys.append(
                            urllib.parse.unquote(url.path[len(WINDY_PATH):]))
                else:
                    self.answer(404, "not found")
                    return
                with networks.lock:
                    networks.requests[service].append(query)
                self.answer(200, {"wu": "success\n", "pwsweather": '{"success":true}',
                                  "wow": "{}", "windy": "SUCCESS"}[service])

        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        server.daemon_threads = True
        server.allow_reuse_address = True
        return server

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.port


class AprsServer(_Restartable):
    """An APRS-IS server: greets, reads the login, answers "# logresp" (verified when the
    passcode is the call sign's), then records the packets until the client closes."""

    def __init__(self):
        super().__init__()
        self.logins = []
        self.packets = []
        self.lock = threading.Lock()

    def make(self, port):
        aprs = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self):
                self.wfile.write(b"# aprsc 2.1.14-g5e22b37 test server\r\n")
                login = self.rfile.readline().decode("ascii")
                with aprs.lock:
                    aprs.logins.append(login)
                parts = login.split()
                if len(parts) < 4 or parts[0] != "user" or parts[2] != "pass":
                    return
                call = parts[1]
                verified = parts[3] == str(aprs_passcode(call))
                self.wfile.write(("# logresp %s %s, server T2LOOP\r\n"
                                  % (call, "verified" if verified else "unverified")).encode())
                for line in self.rfile:
                    with aprs.lock:
                        aprs.packets.append(line.decode("ascii"))

        class Server(socketserver.ThreadingTCPServer):
            daemon_threads = True
            allow_reuse_address = True

        return Server(("127.0.0.1", port), Handler)

    @property
    def address(self):
        return "127.0.0.1:%d" % self.port


# Checking what arrived against the reading the month file holds (a sample of plistlib).

REFERENCE = 978307200  # 2001-01-01 UTC in Unix time
HTTP_FIELDS = {"dateutc", "tempf", "humidity", "dewptf", "baromin", "windspeedmph", "winddir",
               "rainin", "dailyrainin", "softwaretype"}
WINDY_FIELDS = {"station", "time", "temp", "wind", "winddir", "rh", "dewpoint", "pressure",
                "precip"}


def utc_text(sample, form="%Y-%m-%d %H:%M:%S"):
    return time.strftime(form, time.gmtime(REFERENCE + int(sample["time_of_sample"])))


def check_imperial(test, query, sample, rain_today):
    """The fields Weather Underground's protocol and WOW's share, each in its unit."""
    test.assertEqual(query["dateutc"], utc_text(sample))
    test.assertAlmostEqual(float(query["tempf"]), sample["temperature_C"] * 9 / 5 + 32,
                           delta=0.051)
    test.assertAlmostEqual(float(query["dewptf"]), sample["dewpoint_C"] * 9 / 5 + 32,
                           delta=0.051)
    test.assertAlmostEqual(int(query["humidity"]), sample["rh"], delta=0.51)
    test.assertAlmostEqual(float(query["baromin"]), sample["pressure_mB"] / 33.8638866667,
                           delta=0.00051)
    test.assertAlmostEqual(float(query["windspeedmph"]), sample["windspeed_kph"] / 1.609344,
                           delta=0.051)
    test.assertAlmostEqual(int(query["winddir"]), sample["winddirection_degrees"], delta=0.51)
    test.assertAlmostEqual(float(query["rainin"]), sample["precipitation_mm"] / 25.4,
                           delta=0.0051)
    test.assertAlmostEqual(float(query["dailyrainin"]), rain_today / 25.4, delta=0.0051)
    test.assertRegex(query["softwaretype"], r"^Nivostat \d")


def check_wunderground(test, query, station, key, sample, rain_today):
    test.assertEqual(set(query), HTTP_FIELDS | {"ID", "PASSWORD", "action"})
    test.assertEqual((query["ID"], query["PASSWORD"], query["action"]),
                     (station, key, "updateraw"))
    check_imperial(test, query, sample, rain_today)


def check_wow(test, query, site, key, sample, rain_today):
    test.assertEqual(set(query), HTTP_FIELDS | {"siteid", "siteAuthenticationKey"})
    test.assertEqual((query["siteid"], query["siteAuthenticationKey"]), (site, key))
    check_imperial(test, query, sample, rain_today)


def check_windy(test, query, station, sample):
    test.assertEqual(set(query), WINDY_FIELDS)
    test.assertEqual(query["station"], str(station))
    test.assertEqual(query["time"], utc_text(sample, "%Y-%m-%dT%H:%M:%SZ"))
    test.assertAlmostEqual(float(query["temp"]), sample["temperature_C"], delta=0.051)
    test.assertAlmostEqual(float(query["dewpoint"]), sample["dewpoint_C"], delta=0.051)
    test.assertAlmostEqual(float(query["wind"]), sample["windspeed_kph"] / 3.6, delta=0.051)
    test.assertAlmostEqual(int(query["winddir"]), sample["winddirection_degrees"], delta=0.51)
    test.assertAlmostEqual(int(query["rh"]), sample["rh"], delta=0.51)
    test.assertAlmostEqual(int(query["pressure"]), sample["pressure_mB"] * 100, delta=0.51)
    test.assertAlmostEqual(float(query["precip"]), sample["precipitation_mm"], delta=0.051)


APRS_PACKET = (r"^(?P<call>[A-Z0-9-]+)>APRS,TCPIP\*:@(?P<time>\d{6})z(?P<lat>\d{4}\.\d\d[NS])/"
               r"(?P<lon>\d{5}\.\d\d[EW])_(?P<dir>\d{3})/(?P<speed>\d{3})g\.\.\."
               r"t(?P<temp>-\d\d|\d{3})r(?P<hour>\d{3})p(?P<day>\d{3})P(?P<today>\d{3})"
               r"h(?P<rh>\d\d)b(?P<pressure>\d{5})Nivostat\r\n$")


def check_aprs(test, packet, call, lat, lon, sample, rain_today, rain_day):
    """An APRS complete weather report: the position, then wind direction and speed (mph),
    gust, temperature (F), rain of the hour, the day and since midnight (hundredths of an
    inch), humidity (00 for 100 %) and pressure (tenths of hPa)."""
    match = re.match(APRS_PACKET, packet)
    test.assertTrue(match, packet)
    f = match.groupdict()
    test.assertEqual((f["call"], f["lat"], f["lon"]), (call, lat, lon))
    test.assertEqual(f["time"], utc_text(sample, "%d%H%M"))
    direction = round(sample["winddirection_degrees"]) % 360 or 360
    test.assertEqual(int(f["dir"]), direction)
    test.assertAlmostEqual(int(f["speed"]), sample["windspeed_kph"] / 1.609344, delta=0.51)
    test.assertAlmostEqual(int(f["temp"]), sample["temperature_C"] * 9 / 5 + 32, delta=0.51)
    test.assertAlmostEqual(int(f["hour"]), sample["precipitation_mm"] / 0.254, delta=0.51)
    test.assertAlmostEqual(int(f["day"]), rain_day / 0.254, delta=0.51)
    test.assertAlmostEqual(int(f["today"]), rain_today / 0.254, delta=0.51)
    test.assertAlmostEqual(int(f["rh"]) or 100, sample["rh"], delta=0.51)
    test.assertAlmostEqual(int(f["pressure"]), sample["pressure_mB"] * 10, delta=0.51)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def month_samples(profile, place):
    months = glob.glob(os.path.join(profile, "data/Nivostat/NivoData/Location%d/*/*.xml" % place))
    samples = []
    for month in months:
        with open(month, "rb") as f:
            samples += plistlib.load(f)["sampleArray"]
    return sorted((s for s in samples if s.get("validation") == 4),
                  key=lambda s: s["time_of_sample"])


def rain_before(samples, sample, seconds=None):
    """The rain of the day up to the sample (a reading stands for its quarter hour): since
    local midnight, or over the given seconds."""
    end = sample["time_of_sample"]
    if seconds is None:
        day = time.localtime(REFERENCE + end)
        start = time.mktime((day.tm_year, day.tm_mon, day.tm_mday, 0, 0, 0, 0, 0, -1))
        start -= REFERENCE
    else:
        start = end - seconds + 1
    return sum(s["precipitation_mm"] * 0.25 for s in samples
               if start <= s["time_of_sample"] <= end)


def match_samples(test, samples, requests, sent_time, resolution=1):
    """Pairs each request with the stored sample of its time. A reading that a later one of
    the same quarter hour replaced in the month file (a fast clock can put two there) has no
    sample left to be checked against; the slot must still hold one. No reading comes twice.
    A time sent to the minute (APRS) has a resolution of 60 seconds."""
    stamps = [sent_time(q) for q in requests]
    test.assertEqual(len(stamps), len(set(stamps)), stamps)
    by_second = {int(s["time_of_sample"]) // resolution * resolution: s for s in samples}
    slots = {int(s["time_of_sample"]) // 900 for s in samples}
    pairs = []
    for query, stamp in zip(requests, stamps):
        if stamp in by_second:
            pairs.append((query, by_second[stamp]))
        else:
            test.assertIn(stamp // 900, slots, stamp)
    test.assertGreaterEqual(len(pairs), len(requests) - 1, stamps)
    return pairs


def seconds_of(text, form):
    """A UTC time sent as text, in the month file's seconds since 2001."""
    return calendar.timegm(time.strptime(text, form)) - REFERENCE
