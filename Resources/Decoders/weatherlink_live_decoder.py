#!/usr/bin/env python3
"""Nivostat decoder for a Davis WeatherLink Live on the local network, through its local HTTP
API (/v1/current_conditions): the ISS (outdoor temperature, dew point, wind, rain) and the
barometer.

  -V                 identity
  -W "host[:port]"   current conditions of the WeatherLink Live at that address
  -L "host[:port]"   the WeatherLink Live at that address

Environment: NIVO_DECODER_TIMEOUT (seconds, at most 60).
"""

import math
import os
import sys
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import nivo_decoder_common as common  # noqa: E402

NAME = "WeatherLink Live decoder"
VERSION = "1.0"
SERVICE = "Davis WeatherLink Live"
ISS, LEAF_SOIL, BAROMETER, INDOOR = 1, 2, 3, 4
# Millimetres of one tip of the rain collector, by the API's rain_size.
RAIN_SIZES = {1: 0.254, 2: 0.2, 3: 0.1, 4: 0.0254}


def describe(frame):
    common.identity(frame, NAME, VERSION,
                    "Current conditions from a Davis WeatherLink Live on the local network.")


def address(text):
    """(host, port) of "host" or "host:port"; raises DecoderError."""
    text = text.strip().strip('"').strip()
    if text.lower().startswith("http://"):
        text = text[len("http://"):].rstrip("/")
    parsed = urllib.parse.urlsplit("//" + text)
    try:
        host, port = parsed.hostname, parsed.port
    except ValueError:
        raise common.DecoderError("%r is not an address" % text)
    if not host or parsed.path or not common.is_address(host):
        raise common.DecoderError("%r is not an address" % text)
    return host, port or 80


def number(record, key):
    value = record.get(key)
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    value = float(value)
    return value if math.isfinite(value) else None


def fahrenheit(value):
    return None if value is None else (value - 32.0) * 5.0 / 9.0


def conditions(http, host, port):
    url = "http://%s:%d/v1/current_conditions" % (host if ":" not in host else "[%s]" % host,
                                                   port)
    answer = http.get_json(url)
    if not isinstance(answer, dict):
        raise common.DecoderError("the WeatherLink Live's answer is not an object")
    if answer.get("error"):
        raise common.DecoderError("the WeatherLink Live answered an error: %s"
                                  % common.ascii_text(answer["error"]))
    records = (answer.get("data") or {}).get("conditions")
    if not isinstance(records, list):
        raise common.DecoderError("the WeatherLink Live's answer holds no conditions")
    return [record for record in records if isinstance(record, dict)]


def first(records, kind, key):
    """The first value of key among the records of that kind: a station may have its wind and
    its rain on another transmitter than its temperature."""
    for record in records:
        if record.get("data_structure_type") == kind:
            value = number(record, key)
            if value is not None:
                return value, record
    return None, None


def weather(frame, http, source):
    host, port = address(source)
    records = conditions(http, host, port)
    temperature, _ = first(records, ISS, "temp")
    frame.number("OBS.temperature", fahrenheit(temperature))
    dewpoint, _ = first(records, ISS, "dew_point")
    frame.number("OBS.dewpoint", fahrenheit(dewpoint))
    pressure, _ = first(records, BAROMETER, "bar_sea_level")
    frame.number("OBS.pressure", None if pressure is None else pressure * 33.8638866667)
    # The rain rate comes in tips of the collector per hour.
    tips, record = first(records, ISS, "rain_rate_last")
    if tips is not None:
        size = RAIN_SIZES.get(record.get("rain_size"))
        if size is None:
            sys.stderr.write("%s: rain_size %r is unknown; no rain rate\n"
                             % (NAME, record.get("rain_size")))
        else:
            frame.number("OBS.precipitation", tips * size, 2)
    speed, _ = first(records, ISS, "wind_speed_last")
    frame.number("OBS.windspeed", None if speed is None else speed * 1.609344)
    direction, _ = first(records, ISS, "wind_dir_last")
    frame.number("OBS.winddirection", None if direction is None else direction % 360.0, 0)


def lookup(frame, http, text):
    try:
        host, port = address(text)
    except common.DecoderError:
        raise common.DecoderError("%r is not a WeatherLink Live's address" % text)
    if not conditions(http, host, port):
        raise common.DecoderError("the WeatherLink Live at %s has no sensors" % host)
    frame.text("service", SERVICE)
    frame.text("location", "WeatherLink Live at %s" % host)
    frame.text("url", host if port == 80 else "%s:%d" % (host, port))


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe))
