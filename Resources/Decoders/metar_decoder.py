#!/usr/bin/env python3
"""Nivostat decoder for METAR reports from the Aviation Weather Center (aviationweather.gov).

  -V               identity
  -W ICAO          the station's latest METAR, decoded
  -L "text"        stations: a four-letter station code, "lat,lon", or a place name (placed
                   through Open-Meteo's geocoding, as the station list cannot search by name)

Environment: NIVO_METAR_URL (base of the data API, to which "/metar" and "/stationinfo" are
added), NIVO_OPEN_METEO_GEOCODING_URL, NIVO_DECODER_TIMEOUT (seconds, at most 60),
NIVO_PROXY_MODULE_DIR.
"""

import math
import os
import re
import sys
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import nivo_decoder_common as common  # noqa: E402

NAME = "METAR decoder"
VERSION = "1.0"
SERVICE = "METAR (aviationweather.gov)"
DATA_URL = "https://aviationweather.gov/api/data"
GEOCODING_URL = "https://geocoding-api.open-meteo.com/v1/search"
MAX_STATIONS = 8
SEARCH_BOX_DEGREES = 0.75

KNOT_KMH = 1.852
INHG_HPA = 33.8638866667
INCH_MM = 25.4

STATION_RE = re.compile(r"^[A-Z][A-Z0-9]{3}$")
TIME_RE = re.compile(r"^\d{6}Z$")
WIND_RE = re.compile(r"^(\d{3}|VRB)(\d{2,3})(?:G(\d{2,3}))?(KT|MPS|KMH)$")
WIND_VARIATION_RE = re.compile(r"^\d{3}V\d{3}$")
TEMPERATURE_RE = re.compile(r"^(M?\d{2}|//)/(M?\d{2}|//)?$")
QNH_RE = re.compile(r"^Q(\d{4})$")
ALTIMETER_RE = re.compile(r"^A(\d{4})$")
WEATHER_RE = re.compile(
    r"^(?:[-+]|VC)?(?:MI|PR|BC|DR|BL|SH|TS|FZ)?"
    r"(?:DZ|RA|SN|SG|IC|PL|GR|GS|UP|BR|FG|FU|VA|DU|SA|HZ|PY|PO|SQ|FC|SS|DS){0,3}$")
CLOUD_RE = re.compile(r"^(?:(?:FEW|SCT|BKN|OVC)(?:\d{3}|///)(?:CB|TCU|///)?|VV(?:\d{3}|///)"
                      r"|SKC|CLR|NSC|NCD|CAVOK)$")
# Remarks of North American stations: temperature and dew point in tenths, and the
# precipitation of the past hour in hundredths of an inch.
RMK_TEMPERATURE_RE = re.compile(r"^T([01])(\d{3})(?:([01])(\d{3}))?$")
RMK_PRECIPITATION_RE = re.compile(r"^P(\d{4})$")
TREND_GROUPS = {"NOSIG", "BECMG", "TEMPO"}


def describe(frame):
    common.identity(frame, NAME, VERSION,
                    "Latest METAR of an airport station from aviationweather.gov.")


def _celsius(text):
    if text is None or text.startswith("/"):
        return None
    return -float(text[1:]) if text.startswith("M") else float(text)


def _tenths(sign, digits):
    return (-1 if sign == "1" else 1) * int(digits) / 10.0


def decode_metar(report):
    """The values of one METAR report, in the record's units; absent values are missing."""
    values = {}
    tokens = report.replace("=", " ").split()
    if tokens and tokens[0] in ("METAR", "SPECI"):
        tokens = tokens[1:]
    tokens = tokens[1:]  # the station
    if tokens and TIME_RE.match(tokens[0]):
        tokens = tokens[1:]

    conditions = []
    remarks = []
    for index, token in enumerate(tokens):
        if token == "RMK":
            remarks = tokens[index + 1:]
            break
        if token in TREND_GROUPS:  # forecast groups follow; they are not the present weather
            break
        wind = WIND_RE.match(token)
        if wind and "windspeed" not in values:
            factor = {"KT": KNOT_KMH, "MPS": 3.6, "KMH": 1.0}[wind.group(4)]
            values["windspeed"] = float(wind.group(2)) * factor
            if wind.group(1) != "VRB" and not (wind.group(1) == "000" and wind.group(2) == "00"):
                values["winddirection"] = float(wind.group(1)) % 360.0
            continue
        temperature = TEMPERATURE_RE.match(token)
        if temperature and "temperature" not in values and "dewpoint" not in values:
            for key, text in (("temperature", temperature.group(1)),
                              ("dewpoint", temperature.group(2))):
                value = _celsius(text)
                if value is not None:
                    values[key] = value
            continue
        qnh = QNH_RE.match(token)
        if qnh:
            values["pressure"] = float(qnh.group(1))
            values["qnh"] = True
            continue
        altimeter = ALTIMETER_RE.match(token)
        if altimeter:
            if not values.get("qnh"):
                values["pressure"] = float(altimeter.group(1)) / 100.0 * INHG_HPA
            continue
        if WIND_VARIATION_RE.match(token):
            continue
        if token not in ("-", "+", "VC") and (WEATHER_RE.match(token) or CLOUD_RE.match(token)):
            conditions.append(token)
    values.pop("qnh", None)

    for token in remarks:
        exact = RMK_TEMPERATURE_RE.match(token)
        if exact:
            values["temperature"] = _tenths(exact.group(1), exact.group(2))
            if exact.group(3):
                values["dewpoint"] = _tenths(exact.group(3), exact.group(4))
            continue
        rain = RMK_PRECIPITATION_RE.match(token)
        if rain:
            values["precipitation"] = int(rain.group(1)) / 100.0 * INCH_MM

    if conditions:
        values["conditions"] = " ".join(conditions)
    return values


def station_code(text):
    code = text.strip().strip('"').strip().upper()
    return code if STATION_RE.match(code) else None


def latest_report(body, code):
    try:
        text = body.decode("ascii", errors="replace")
    except AttributeError:
        text = str(body)
    for line in text.splitlines():
        words = line.split()
        if words and words[0] in ("METAR", "SPECI"):
            words = words[1:]
        if words and words[0] == code:
            return " ".join(words)
    return None


def weather(frame, http, source):
    code = station_code(source)
    if not code:
        raise common.DecoderError("%r is not a four-letter station code" % source)
    url = "%s/metar?%s" % (common.base_url("NIVO_METAR_URL", DATA_URL),
                           urllib.parse.urlencode({"ids": code, "format": "raw"}))
    report = latest_report(http.get(url), code)
    if not report:
        raise common.DecoderError("no METAR for station %s" % code)
    values = decode_metar(report)
    frame.number("OBS.temperature", values.get("temperature"))
    frame.number("OBS.dewpoint", values.get("dewpoint"))
    frame.number("OBS.pressure", values.get("pressure"))
    frame.number("OBS.precipitation", values.get("precipitation"), 2)
    frame.number("OBS.windspeed", values.get("windspeed"))
    frame.number("OBS.winddirection", values.get("winddirection"), 0)
    frame.text("OBS.currentconditions", values.get("conditions"))


def _number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return None
    return float(value) if math.isfinite(value) else None


def _stations(http, query):
    url = "%s/stationinfo?%s" % (common.base_url("NIVO_METAR_URL", DATA_URL),
                                 urllib.parse.urlencode(dict(query, format="json"), safe=","))
    body = http.get(url)
    if not body.strip():  # nothing found comes back as an empty answer
        return []
    stations = common.json_body(body, url)
    if not isinstance(stations, list):
        raise common.DecoderError("the station list is not a list")
    return [s for s in stations if isinstance(s, dict) and station_code(str(s.get("icaoId") or ""))
            and _reports_metar(s)]


def _reports_metar(station):
    kinds = station.get("siteType")
    return not isinstance(kinds, list) or "METAR" in kinds


def _place(http, text):
    coordinates = text.split(",")
    if len(coordinates) == 2:
        try:
            lat, lon = float(coordinates[0]), float(coordinates[1])
            if math.isfinite(lat) and math.isfinite(lon) and abs(lat) <= 90 and abs(lon) <= 180:
                return lat, lon
        except ValueError:
            pass
    query = urllib.parse.urlencode({"name": text, "count": 1, "language": "en", "format": "json"})
    answer = http.get_json(common.base_url("NIVO_OPEN_METEO_GEOCODING_URL", GEOCODING_URL)
                           + "?" + query)
    places = answer.get("results") if isinstance(answer, dict) else None
    if not isinstance(places, list) or not places or not isinstance(places[0], dict):
        return None
    lat, lon = _number(places[0].get("latitude")), _number(places[0].get("longitude"))
    return (lat, lon) if lat is not None and lon is not None else None


def _distance(station, lat, lon):
    slat, slon = _number(station.get("lat")), _number(station.get("lon"))
    if slat is None or slon is None:
        return math.inf
    dlon = (slon - lon + 180.0) % 360.0 - 180.0
    return math.hypot(slat - lat, dlon * math.cos(math.radians(lat)))


def station_name(station):
    parts = []
    for key in ("site", "state", "country"):
        value = station.get(key)
        if isinstance(value, str) and value.strip() and value.strip() != "-":
            parts.append(value.strip())
    parts = parts or ["Station"]
    return "%s (%s)" % (", ".join(parts), station["icaoId"].upper())


def lookup(frame, http, text):
    if not text:
        raise common.DecoderError("nothing to search for")
    stations = []
    code = station_code(text)
    if code:
        stations = _stations(http, {"ids": code})
    if not stations:  # not a code (some four-letter words are place names too)
        place = _place(http, text)
        if place:
            lat, lon = place
            d = SEARCH_BOX_DEGREES
            box = "%.3f,%.3f,%.3f,%.3f" % (max(lat - d, -90), max(lon - d, -180),
                                           min(lat + d, 90), min(lon + d, 180))
            stations = sorted(_stations(http, {"bbox": box}), key=lambda s: _distance(s, lat, lon))
    for station in stations[:MAX_STATIONS]:
        frame.text("service", SERVICE)
        frame.text("location", station_name(station))
        frame.text("url", station["icaoId"].upper())
    if not frame.has_values():
        raise common.DecoderError("no station matches %r" % text)


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe))
