#!/usr/bin/env python3
"""Nivostat decoder for Open-Meteo (https://open-meteo.com): no key, worldwide coverage.

  -V               identity
  -W "lat,lon"     current weather from the forecast API
  -L "place"       places from the geocoding API; each url is "lat,lon"

Environment: NIVO_OPEN_METEO_URL (forecast endpoint), NIVO_OPEN_METEO_GEOCODING_URL (search
endpoint), NIVO_DECODER_TIMEOUT (seconds, at most 60), NIVO_PROXY_MODULE_DIR.
"""

import math
import os
import sys
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import nivo_decoder_common as common  # noqa: E402

NAME = "Open-Meteo decoder"
VERSION = "1.0"
SERVICE = "Open-Meteo"
FORECAST_URL = "https://api.open-meteo.com/v1/forecast"
GEOCODING_URL = "https://geocoding-api.open-meteo.com/v1/search"
CURRENT = ("temperature_2m,dew_point_2m,pressure_msl,precipitation,wind_speed_10m,"
           "wind_direction_10m,weather_code")
MAX_PLACES = 10

# WMO weather interpretation codes as Open-Meteo uses them.
WEATHER_CODES = {
    0: "Clear Sky",
    1: "Mainly Clear",
    2: "Partly Cloudy",
    3: "Overcast",
    45: "Fog",
    48: "Depositing Rime Fog",
    51: "Light Drizzle",
    53: "Moderate Drizzle",
    55: "Dense Drizzle",
    56: "Light Freezing Drizzle",
    57: "Dense Freezing Drizzle",
    61: "Light Rain",
    63: "Moderate Rain",
    65: "Heavy Rain",
    66: "Light Freezing Rain",
    67: "Heavy Freezing Rain",
    71: "Light Snow",
    73: "Moderate Snow",
    75: "Heavy Snow",
    77: "Snow Grains",
    80: "Light Rain Showers",
    81: "Moderate Rain Showers",
    82: "Violent Rain Showers",
    85: "Light Snow Showers",
    86: "Heavy Snow Showers",
    95: "Thunderstorm",
    96: "Thunderstorm with Light Hail",
    99: "Thunderstorm with Heavy Hail",
}

# Factors to the record's units, by the unit text the API reports. The request asks for the
# record's units already; the table keeps the decoder right should the answer say otherwise.
TEMPERATURE_UNITS = {"\u00b0C": lambda v: v, "\u00b0F": lambda v: (v - 32.0) * 5.0 / 9.0}
PRESSURE_UNITS = {"hPa": lambda v: v}
WIND_UNITS = {"km/h": lambda v: v, "m/s": lambda v: v * 3.6, "mp/h": lambda v: v * 1.609344,
              "kn": lambda v: v * 1.852}
PRECIPITATION_UNITS = {"mm": lambda v: v, "inch": lambda v: v * 25.4}
DIRECTION_UNITS = {"\u00b0": lambda v: v}


def describe(frame):
    common.identity(frame, NAME, VERSION, "Current weather and place search from Open-Meteo.")


def parse_coordinates(source):
    parts = source.strip().strip('"').split(",")
    if len(parts) != 2:
        raise common.DecoderError("the source must be \"latitude,longitude\", not %r" % source)
    try:
        lat, lon = float(parts[0]), float(parts[1])
    except ValueError:
        raise common.DecoderError("the source must be \"latitude,longitude\", not %r" % source)
    if not (math.isfinite(lat) and math.isfinite(lon) and -90 <= lat <= 90 and -180 <= lon <= 180):
        raise common.DecoderError("coordinates out of range: %r" % source)
    return lat, lon


def _number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    value = float(value)
    return value if math.isfinite(value) else None


def _converted(current, units, key, table):
    value = _number(current.get(key))
    if value is None:
        return None
    unit = units.get(key)
    if unit is None:  # no unit reported: the one asked for
        return value
    convert = table.get(unit)
    return convert(value) if convert else None


def weather(frame, http, source):
    lat, lon = parse_coordinates(source)
    query = urllib.parse.urlencode({
        "latitude": "%.4f" % lat,
        "longitude": "%.4f" % lon,
        "current": CURRENT,
        "temperature_unit": "celsius",
        "wind_speed_unit": "kmh",
        "precipitation_unit": "mm",
        "timezone": "GMT",
    }, safe=",")
    answer = http.get_json(common.base_url("NIVO_OPEN_METEO_URL", FORECAST_URL) + "?" + query)
    if not isinstance(answer, dict) or answer.get("error"):
        reason = answer.get("reason") if isinstance(answer, dict) else None
        raise common.DecoderError("Open-Meteo refused the request: %s" % (reason or "no data"))
    current = answer.get("current")
    if not isinstance(current, dict):
        raise common.DecoderError("the answer holds no current weather")
    units = answer.get("current_units")
    units = units if isinstance(units, dict) else {}

    frame.number("OBS.temperature", _converted(current, units, "temperature_2m", TEMPERATURE_UNITS))
    frame.number("OBS.dewpoint", _converted(current, units, "dew_point_2m", TEMPERATURE_UNITS))
    frame.number("OBS.pressure", _converted(current, units, "pressure_msl", PRESSURE_UNITS))
    # "precipitation" is the amount of the interval before "time" (15 minutes for current
    # conditions); the record wants a rate per hour.
    amount = _converted(current, units, "precipitation", PRECIPITATION_UNITS)
    interval = _number(current.get("interval")) or 900.0
    if amount is not None and interval > 0:
        frame.number("OBS.precipitation", amount * 3600.0 / interval, 2)
    frame.number("OBS.windspeed", _converted(current, units, "wind_speed_10m", WIND_UNITS))
    direction = _converted(current, units, "wind_direction_10m", DIRECTION_UNITS)
    if direction is not None:
        frame.number("OBS.winddirection", direction % 360.0, 0)
    code = _number(current.get("weather_code"))
    if code is not None and code == int(code):
        frame.text("OBS.currentconditions", WEATHER_CODES.get(int(code)))


def place_name(place):
    parts = []
    for key in ("name", "admin1", "country"):
        value = place.get(key)
        if not isinstance(value, str):
            continue
        value = common.ascii_text(value)
        if value and value.casefold() not in (p.casefold() for p in parts):
            parts.append(value)
    return ", ".join(parts)


def lookup(frame, http, text):
    if not text:
        raise common.DecoderError("nothing to search for")
    query = urllib.parse.urlencode({"name": text, "count": MAX_PLACES, "language": "en",
                                    "format": "json"})
    answer = http.get_json(common.base_url("NIVO_OPEN_METEO_GEOCODING_URL", GEOCODING_URL)
                           + "?" + query)
    if not isinstance(answer, dict) or answer.get("error"):
        raise common.DecoderError("Open-Meteo refused the search")
    places = answer.get("results") or []
    if not isinstance(places, list):
        raise common.DecoderError("the search answer holds no list of places")
    for place in places:
        if not isinstance(place, dict):
            continue
        lat, lon = _number(place.get("latitude")), _number(place.get("longitude"))
        name = place_name(place)
        if lat is None or lon is None or not name:
            continue
        frame.text("service", SERVICE)
        frame.text("location", name)
        frame.text("url", "%s,%s" % (common.format_number(lat, 4), common.format_number(lon, 4)))
    if not frame.has_values():
        raise common.DecoderError("no place matches %r" % text)


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe))
