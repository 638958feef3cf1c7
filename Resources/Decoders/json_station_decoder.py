#!/usr/bin/env python3
"""Nivostat decoder for any station or sensor that serves its readings as JSON over HTTP, read
through a small mapping file of the user's:

  {
    "name": "Garden station",
    "url": "http://192.168.1.20/weather.json",
    "quantities": {
      "temperature":   {"path": "outdoor.temp", "unit": "F"},
      "dewpoint":      {"path": "outdoor.dew", "unit": "C"},
      "pressure":      {"path": "baro.sea_level", "unit": "inHg"},
      "windspeed":     {"path": "wind.speed", "unit": "m/s"},
      "winddirection": {"path": "wind.dir"},
      "precipitation": {"path": "rain.rate", "unit": "in/h"},
      "conditions":    {"path": "summary"}
    }
  }

A path is keys joined by dots, with [N] for the Nth element of a list ("sensors[0].temp"). A
quantity left out, or whose path finds nothing, is not received.

  -V               identity
  -W "FILE"        the readings the mapping file FILE describes
  -L "FILE"        the station of that mapping file; a bare NAME means
                   $XDG_CONFIG_HOME/Nivostat/JSONStations/NAME.json

Environment: NIVO_DECODER_TIMEOUT (seconds, at most 60).
"""

import json
import math
import os
import re
import sys
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import nivo_decoder_common as common  # noqa: E402

NAME = "JSON station decoder"
VERSION = "1.0"
SERVICE = "JSON station"
MAX_MAPPING_BYTES = 65536

# To the record's units: degrees Celsius, hectopascals (millibars), km/h, degrees, mm per hour.
UNITS = {
    "temperature": {"C": lambda v: v, "F": lambda v: (v - 32.0) * 5.0 / 9.0,
                    "K": lambda v: v - 273.15},
    "pressure": {"hPa": lambda v: v, "mbar": lambda v: v, "Pa": lambda v: v / 100.0,
                 "kPa": lambda v: v * 10.0, "inHg": lambda v: v * 33.8638866667,
                 "mmHg": lambda v: v * 1.33322387415},
    "windspeed": {"km/h": lambda v: v, "m/s": lambda v: v * 3.6, "mph": lambda v: v * 1.609344,
                  "kn": lambda v: v * 1.852},
    "winddirection": {"deg": lambda v: v % 360.0},
    "precipitation": {"mm/h": lambda v: v, "in/h": lambda v: v * 25.4},
}
DEFAULT_UNITS = {"temperature": "C", "dewpoint": "C", "pressure": "hPa", "windspeed": "km/h",
                 "winddirection": "deg", "precipitation": "mm/h"}
KEYS = [("temperature", "OBS.temperature", 1), ("dewpoint", "OBS.dewpoint", 1),
        ("pressure", "OBS.pressure", 1), ("precipitation", "OBS.precipitation", 2),
        ("windspeed", "OBS.windspeed", 1), ("winddirection", "OBS.winddirection", 0)]
PATH_PART = re.compile(r"([^.\[\]]+)|\[(\d+)\]")


def describe(frame):
    common.identity(frame, NAME, VERSION,
                    "Readings served as JSON over HTTP, read through a mapping file.")


def mapping_path(text):
    text = os.path.expanduser(text.strip().strip('"').strip())
    if not text:
        raise common.DecoderError("no mapping file named")
    if os.sep not in text and not text.endswith(".json"):
        config = os.environ.get("XDG_CONFIG_HOME") or os.path.expanduser("~/.config")
        text = os.path.join(config, "Nivostat", "JSONStations", text + ".json")
    return os.path.abspath(text)


def read_mapping(path):
    try:
        with open(path, "rb") as f:
            data = f.read(MAX_MAPPING_BYTES + 1)
    except OSError as error:
        raise common.DecoderError("cannot read the mapping file %s: %s" % (path, error.strerror))
    if len(data) > MAX_MAPPING_BYTES:
        raise common.DecoderError("the mapping file %s is too big" % path)
    mapping = common.json_body(data, path)
    if not isinstance(mapping, dict):
        raise common.DecoderError("the mapping file %s holds no object" % path)
    url = mapping.get("url")
    if not isinstance(url, str) or urllib.parse.urlsplit(url).scheme not in ("http", "https"):
        raise common.DecoderError("the mapping file %s needs an http or https \"url\"" % path)
    quantities = mapping.get("quantities")
    if not isinstance(quantities, dict) or not quantities:
        raise common.DecoderError("the mapping file %s maps no \"quantities\"" % path)
    for quantity, rule in quantities.items():
        if quantity not in DEFAULT_UNITS and quantity != "conditions":
            raise common.DecoderError("the mapping file %s names an unknown quantity %r"
                                      % (path, quantity))
        if not isinstance(rule, dict) or not isinstance(rule.get("path"), str):
            raise common.DecoderError("%s of %s needs a \"path\"" % (quantity, path))
        unit = rule.get("unit", DEFAULT_UNITS.get(quantity))
        table = UNITS.get("temperature" if quantity == "dewpoint" else quantity)
        if table is not None and unit not in table:
            raise common.DecoderError("%s of %s: the unit %r is not one of %s"
                                      % (quantity, path, unit, ", ".join(table)))
    return mapping


def find(document, path):
    """The value at path, or None."""
    value = document
    for key, index in PATH_PART.findall(path):
        if key:
            value = value.get(key) if isinstance(value, dict) else None
        else:
            position = int(index)
            value = value[position] if isinstance(value, list) and position < len(value) else None
        if value is None:
            return None
    return value


def as_number(value):
    if isinstance(value, bool):
        return None
    if isinstance(value, str):
        try:
            value = float(value.strip())
        except ValueError:
            return None
    if not isinstance(value, (int, float)):
        return None
    value = float(value)
    return value if math.isfinite(value) else None


def weather(frame, http, source):
    mapping = read_mapping(mapping_path(source))
    document = http.get_json(mapping["url"])
    quantities = mapping["quantities"]
    for quantity, key, decimals in KEYS:
        rule = quantities.get(quantity)
        if rule is None:
            continue
        value = as_number(find(document, rule["path"]))
        if value is None:
            continue
        unit = rule.get("unit", DEFAULT_UNITS[quantity])
        convert = UNITS["temperature" if quantity == "dewpoint" else quantity][unit]
        frame.number(key, convert(value), decimals)
    rule = quantities.get("conditions")
    if rule is not None:
        text = find(document, rule["path"])
        if isinstance(text, str):
            frame.text("OBS.currentconditions", text)


def lookup(frame, http, text):
    path = mapping_path(text)
    mapping = read_mapping(path)
    name = mapping.get("name") if isinstance(mapping.get("name"), str) else None
    frame.text("service", SERVICE)
    frame.text("location", name or os.path.splitext(os.path.basename(path))[0])
    frame.text("url", path)


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe))
