#!/usr/bin/env python3
"""Nivostat decoder that needs no network: a simulated weather station.

  -V               identity
  -W "seed"        plausible weather for now at the station the seed names; a seed of the form
                   "lat,lon" sets the climate (warmer towards the equator) and the solar time
                   of the daily cycle, any other text picks both from the text
  -L "place"       the places of a built-in list of real places whose name contains the search
                   text (case and accents aside); each url is the place's "lat,lon"

The weather is a smooth function of the seed and the time: a daily temperature cycle, seasons,
pressure systems a few days long, and showers now and then when the pressure is low. The same
seed and time always give the same reading.

Environment: NIVO_SIMULATED_TIME (ISO 8601, without an offset read as UTC) stands for "now".
"""

import datetime
import hashlib
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import nivo_decoder_common as common  # noqa: E402

NAME = "Simulated station"
VERSION = "1.0"
SERVICE = "Simulated station"
HOUR = 3600.0
DAY = 24 * HOUR
YEAR = 365.2425 * DAY


def describe(frame):
    common.identity(frame, NAME, VERSION, "Simulated weather that works offline.")


def now():
    text = os.environ.get("NIVO_SIMULATED_TIME", "").strip()
    if not text:
        return datetime.datetime.now(datetime.timezone.utc)
    try:
        moment = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        raise common.DecoderError("NIVO_SIMULATED_TIME is not an ISO 8601 time: %r" % text)
    if moment.tzinfo is None:
        moment = moment.replace(tzinfo=datetime.timezone.utc)
    return moment


class Station:
    """The weather of one seed as a function of time (seconds since 1970 UTC)."""

    def __init__(self, seed):
        self.seed = seed.strip().strip('"').strip()
        if not self.seed:
            raise common.DecoderError("the seed is empty")
        self.lat, self.lon = self._position()
        # Climate: about 22 C on the equator, 8 C at 56 degrees, a little variety per seed.
        self.mean = 27.0 * math.cos(math.radians(self.lat)) ** 1.2 - 5.0 + 2.0 * self._fixed("mean")
        self.seasonal = 0.1 * abs(self.lat) * (1.0 + 0.2 * self._fixed("seasonal"))
        self.daily = 4.5 + 1.5 * self._fixed("daily")
        self.wetness = 0.5 + 0.5 * self._fixed("wetness")  # 0 (dry) .. 1 (showery)

    def _position(self):
        parts = self.seed.split(",")
        if len(parts) == 2:
            try:
                lat, lon = float(parts[0]), float(parts[1])
                if math.isfinite(lat) and math.isfinite(lon) and abs(lat) <= 90 and abs(lon) <= 180:
                    return lat, lon
            except ValueError:
                pass
        return -50.0 + 115.0 * self._uniform("lat"), -180.0 + 360.0 * self._uniform("lon")

    def _uniform(self, name, knot=0):
        digest = hashlib.sha256(("%s|%s|%d" % (self.seed, name, knot)).encode("utf-8")).digest()
        return int.from_bytes(digest[:8], "big") / 2.0 ** 64

    def _fixed(self, name):
        return 2.0 * self._uniform(name) - 1.0

    def noise(self, name, t, period):
        """Smooth value noise in [-1, 1] that changes over about one period."""
        position = t / period
        knot = math.floor(position)
        f = position - knot
        f = f * f * (3.0 - 2.0 * f)
        a = 2.0 * self._uniform(name, knot) - 1.0
        b = 2.0 * self._uniform(name, knot + 1) - 1.0
        return a + (b - a) * f

    def reading(self, t):
        solar_hour = ((t % DAY) / HOUR + self.lon / 15.0) % 24.0
        # Warmest in late July north of the equator, in late January south of it.
        season = math.cos(2.0 * math.pi * ((t - 200.0 * DAY) % YEAR) / YEAR)
        if self.lat < 0:
            season = -season

        pressure = 1013.0 + 13.0 * self.noise("pressure", t, 3.0 * DAY) \
            + 4.0 * self.noise("pressure-short", t, 11.0 * HOUR)
        low = max(0.0, min(1.0, (1016.0 - pressure) / 22.0))
        cloud = max(0.0, min(1.0, 0.25 + 0.65 * low + 0.35 * self.noise("cloud", t, 7.0 * HOUR)))

        day_cycle = math.cos(2.0 * math.pi * (solar_hour - 15.0) / 24.0)
        temperature = (self.mean + self.seasonal * season
                       + self.daily * (1.0 - 0.6 * cloud) * day_cycle
                       + 3.0 * self.noise("temperature", t, 2.0 * DAY)
                       + 1.0 * self.noise("temperature-short", t, 5.0 * HOUR))

        shower = self.noise("shower", t, 1.5 * HOUR)
        threshold = 1.0 - 0.85 * cloud * self.wetness
        rate = max(0.0, (shower - threshold) * 12.0)
        if rate < 0.05:
            rate = 0.0

        humidity = 62.0 + 22.0 * cloud + 9.0 * self.noise("humidity", t, 9.0 * HOUR) \
            - 8.0 * day_cycle * (1.0 - cloud) + (12.0 if rate > 0 else 0.0)
        humidity = max(25.0, min(99.5, humidity))
        dewpoint = dew_point(temperature, humidity)

        wind = max(0.0, 11.0 + 9.0 * self.noise("wind", t, 10.0 * HOUR) + 0.7 * (1013.0 - pressure)
                   + 4.0 * (1 if rate > 0 else 0))
        direction = (225.0 + 140.0 * self.noise("direction", t, 1.5 * DAY)
                     + 25.0 * self.noise("direction-short", t, 3.0 * HOUR)) % 360.0

        return {
            "temperature": temperature,
            "dewpoint": dewpoint,
            "pressure": pressure,
            "precipitation": rate,
            "windspeed": wind,
            "winddirection": direction,
            "conditions": conditions(temperature, humidity, cloud, rate, wind),
        }


def dew_point(temperature, humidity):
    # Magnus formula over water.
    b, c = 17.62, 243.12
    gamma = math.log(humidity / 100.0) + b * temperature / (c + temperature)
    return c * gamma / (b - gamma)


def conditions(temperature, humidity, cloud, rate, wind):
    if rate > 0:
        kind = "Snow Showers" if temperature < 1.0 else "Rain Showers"
        if rate < 2.5:
            return "Light " + kind
        return kind if rate < 8.0 else "Heavy " + kind
    if humidity > 97.0 and wind < 6.0:
        return "Fog"
    if cloud < 0.2:
        return "Clear Sky"
    if cloud < 0.45:
        return "Mainly Clear"
    if cloud < 0.7:
        return "Partly Cloudy"
    return "Overcast"


def weather(frame, http, source):
    values = Station(source).reading(now().timestamp())
    frame.number("OBS.temperature", values["temperature"])
    frame.number("OBS.dewpoint", values["dewpoint"])
    frame.number("OBS.pressure", values["pressure"])
    frame.number("OBS.precipitation", values["precipitation"], 2)
    frame.number("OBS.windspeed", values["windspeed"])
    frame.number("OBS.winddirection", values["winddirection"], 0)
    frame.text("OBS.currentconditions", values["conditions"])


# (name, region or country, latitude, longitude): a few dozen real places, so that a place can
# be looked up and changed without a network.
PLACES = [
    ("Glasgow", "United Kingdom", 55.8642, -4.2518),
    ("Edinburgh", "United Kingdom", 55.9533, -3.1883),
    ("London", "United Kingdom", 51.5074, -0.1278),
    ("Manchester", "United Kingdom", 53.4808, -2.2426),
    ("Dublin", "Ireland", 53.3498, -6.2603),
    ("Reykjavik", "Iceland", 64.1466, -21.9426),
    ("Oslo", "Norway", 59.9139, 10.7522),
    ("Stockholm", "Sweden", 59.3293, 18.0686),
    ("Helsinki", "Finland", 60.1699, 24.9384),
    ("Copenhagen", "Denmark", 55.6761, 12.5683),
    ("Amsterdam", "Netherlands", 52.3676, 4.9041),
    ("Paris", "France", 48.8566, 2.3522),
    ("Berlin", "Germany", 52.5200, 13.4050),
    ("Munich", "Germany", 48.1351, 11.5820),
    ("Zurich", "Switzerland", 47.3769, 8.5417),
    ("Vienna", "Austria", 48.2082, 16.3738),
    ("Prague", "Czechia", 50.0755, 14.4378),
    ("Warsaw", "Poland", 52.2297, 21.0122),
    ("Rome", "Italy", 41.9028, 12.4964),
    ("Madrid", "Spain", 40.4168, -3.7038),
    ("Lisbon", "Portugal", 38.7223, -9.1393),
    ("Athens", "Greece", 37.9838, 23.7275),
    ("Istanbul", "Turkey", 41.0082, 28.9784),
    ("Cairo", "Egypt", 30.0444, 31.2357),
    ("Nairobi", "Kenya", -1.2921, 36.8219),
    ("Cape Town", "South Africa", -33.9249, 18.4241),
    ("Dubai", "United Arab Emirates", 25.2048, 55.2708),
    ("Mumbai", "India", 19.0760, 72.8777),
    ("Singapore", "Singapore", 1.3521, 103.8198),
    ("Hong Kong", "China", 22.3193, 114.1694),
    ("Beijing", "China", 39.9042, 116.4074),
    ("Tokyo", "Japan", 35.6762, 139.6503),
    ("Sydney", "New South Wales, Australia", -33.8688, 151.2093),
    ("Melbourne", "Victoria, Australia", -37.8136, 144.9631),
    ("Auckland", "New Zealand", -36.8485, 174.7633),
    ("Honolulu", "Hawaii, United States", 21.3069, -157.8583),
    ("Anchorage", "Alaska, United States", 61.2181, -149.9003),
    ("Vancouver", "British Columbia, Canada", 49.2827, -123.1207),
    ("Cupertino", "California, United States", 37.3230, -122.0322),
    ("San Francisco", "California, United States", 37.7749, -122.4194),
    ("Denver", "Colorado, United States", 39.7392, -104.9903),
    ("Chicago", "Illinois, United States", 41.8781, -87.6298),
    ("Toronto", "Ontario, Canada", 43.6532, -79.3832),
    ("New York", "New York, United States", 40.7128, -74.0060),
    ("Mexico City", "Mexico", 19.4326, -99.1332),
    ("Sao Paulo", "Brazil", -23.5505, -46.6333),
    ("Buenos Aires", "Argentina", -34.6037, -58.3816),
    ("Ushuaia", "Argentina", -54.8019, -68.3030),
]
MOST_PLACES = 10


def folded(text):
    return common.ascii_text(text).casefold()


def lookup(frame, http, text):
    wanted = folded(text)
    if not wanted:
        raise common.DecoderError("nothing to search for")
    found = [p for p in PLACES if wanted in folded("%s, %s" % (p[0], p[1]))]
    # Places whose own name matches come before those matched by their country only.
    found.sort(key=lambda p: wanted not in folded(p[0]))
    if not found:
        raise common.DecoderError("no place of the built-in list matches %r" % wanted)
    for name, region, lat, lon in found[:MOST_PLACES]:
        frame.text("service", SERVICE)
        frame.text("location", "%s, %s" % (name, region))
        frame.text("url", "%.4f,%.4f" % (lat, lon))


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe, network=False))
