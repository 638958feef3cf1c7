#!/usr/bin/env python3
"""Nivostat decoder that needs no network: a simulated weather station.

  -V               identity
  -W "seed"        plausible weather for now at the station the seed names; a seed of the form
                   "lat,lon" sets the climate (warmer towards the equator) and the solar time
                   of the daily cycle, any other text picks both from the text
  -L "place"       one made-up station whose url (the seed) is the search text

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


def lookup(frame, http, text):
    seed = common.ascii_text(text)
    if not seed:
        raise common.DecoderError("nothing to search for")
    frame.text("service", SERVICE)
    frame.text("location", seed + " (simulated)")
    frame.text("url", seed)


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe, network=False))
