#!/usr/bin/env python3
"""Nivostat decoder for Ecowitt and Fine Offset gateways and consoles on the local network
(GW1000, GW1100, GW2000, WH2650, WS2900 ... and their clones): the gateway's binary TCP API, or
the JSON its own web page reads.

  -V                   identity
  -W "host[:port]"     live data through the binary API (port 45000 unless given)
  -W "http://host"     live data from the gateway's page /get_livedata_info
  -L "host[:port]"     the gateway at that address
  -L "ecowitt"         every gateway that answers the broadcast discovery (also "gateway")

Environment: NIVO_DECODER_TIMEOUT (seconds, at most 60), NIVO_ECOWITT_DISCOVERY (the address
the discovery is sent to, "host:port"; default the broadcast address, port 46000),
NIVO_ECOWITT_DISCOVERY_SECONDS (how long answers are awaited, default 3).
"""

import os
import socket
import struct
import sys
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import nivo_decoder_common as common  # noqa: E402

NAME = "Ecowitt gateway decoder"
VERSION = "1.0"
SERVICE = "Ecowitt gateway"
API_PORT = 45000
DISCOVERY_PORT = 46000
HEADER = b"\xff\xff"
CMD_BROADCAST = 0x12
CMD_LIVEDATA = 0x27
# Commands whose answer carries a two-byte size.
LONG_ANSWERS = (CMD_BROADCAST, CMD_LIVEDATA)

# Live data items: id -> number of value bytes, from the gateway API's item table. Parsing stops
# at an id not listed, since the length of what follows is then unknown.
ITEM_SIZES = {0x01: 2, 0x02: 2, 0x03: 2, 0x04: 2, 0x05: 2, 0x06: 1, 0x07: 1, 0x08: 2, 0x09: 2,
              0x0A: 2, 0x0B: 2, 0x0C: 2, 0x0D: 2, 0x0E: 2, 0x0F: 2, 0x10: 2, 0x11: 2, 0x12: 4,
              0x13: 4, 0x14: 4, 0x15: 4, 0x16: 2, 0x17: 1, 0x18: 6, 0x19: 2, 0x2A: 2, 0x4C: 16,
              0x4D: 2, 0x4E: 2, 0x4F: 2, 0x50: 2, 0x51: 2, 0x52: 2, 0x53: 2, 0x58: 1, 0x59: 1,
              0x5A: 1, 0x5B: 1, 0x60: 1, 0x61: 4, 0x62: 4, 0x6C: 4, 0x70: 16, 0x7A: 1, 0x7B: 1,
              0x80: 2, 0x81: 2, 0x82: 2, 0x83: 4, 0x84: 4, 0x85: 4, 0x86: 4, 0x87: 20, 0x88: 3}
ITEM_SIZES.update({item: 2 for item in range(0x1A, 0x22)})   # extra temperatures 1-8
ITEM_SIZES.update({item: 1 for item in range(0x22, 0x2A)})   # extra humidities 1-8
ITEM_SIZES.update({item: 2 if item % 2 else 1 for item in range(0x2B, 0x3B)})  # soil
ITEM_SIZES.update({item: 3 for item in range(0x63, 0x6B)})   # user temperatures 1-8
ITEM_SIZES.update({item: 1 for item in range(0x72, 0x7A)})   # leaf wetness 1-8

OUTDOOR_TEMPERATURE, DEW_POINT, ABSOLUTE_PRESSURE, RELATIVE_PRESSURE = 0x02, 0x03, 0x08, 0x09
WIND_DIRECTION, WIND_SPEED, RAIN_RATE, PIEZO_RAIN_RATE = 0x0A, 0x0B, 0x0E, 0x80
SIGNED = (0x01, 0x02, 0x03, 0x04, 0x05) + tuple(range(0x1A, 0x22))


def describe(frame):
    common.identity(frame, NAME, VERSION,
                    "Live data from an Ecowitt or Fine Offset gateway on the local network.")


def checksum(data):
    return sum(data) & 0xFF


def request(command):
    body = bytes([command, 3])
    return HEADER + body + bytes([checksum(body)])


def parse_address(text, default_port):
    """(host, port) of "host", "host:port" or "[v6]:port"; raises DecoderError."""
    text = text.strip().strip('"').strip()
    parsed = urllib.parse.urlsplit("//" + text)
    try:
        host, port = parsed.hostname, parsed.port
    except ValueError:
        raise common.DecoderError("%r is not an address" % text)
    if not host or parsed.path or parsed.query:
        raise common.DecoderError("%r is not an address" % text)
    return host, port or default_port


def read_answer(connection, command, deadline):
    """The payload of one answer to command, its frame and checksum checked."""
    data = b""

    def need(count):
        nonlocal data
        while len(data) < count:
            connection.settimeout(deadline.remaining())
            try:
                chunk = connection.recv(4096)
            except socket.timeout:
                raise common.DecoderError("the gateway did not answer in time")
            except OSError as error:
                raise common.DecoderError("the gateway's connection failed: %s" % error)
            if not chunk:
                raise common.DecoderError("the gateway closed the connection")
            data += chunk

    size_bytes = 2 if command in LONG_ANSWERS else 1
    need(3 + size_bytes)
    if data[:2] != HEADER or data[2] != command:
        raise common.DecoderError("the gateway's answer does not start as the API says")
    size = int.from_bytes(data[3:3 + size_bytes], "big")
    # The size counts from the command byte to the checksum.
    if size < 2 + size_bytes:
        raise common.DecoderError("the gateway's answer has a size of %d" % size)
    need(2 + size)
    body = data[2:2 + size]
    if checksum(body[:-1]) != body[-1]:
        raise common.DecoderError("the gateway's answer fails its checksum")
    return body[1 + size_bytes:-1]


def live_items(payload):
    """id -> raw unsigned value bytes of every item of a live-data payload."""
    items = {}
    position = 0
    while position < len(payload):
        item = payload[position]
        size = ITEM_SIZES.get(item)
        if size is None:
            sys.stderr.write("%s: live data item 0x%02X is unknown; the rest is skipped\n"
                             % (NAME, item))
            break
        value = payload[position + 1:position + 1 + size]
        if len(value) < size:
            raise common.DecoderError("the live data end inside item 0x%02X" % item)
        items[item] = value
        position += 1 + size
    return items


def item_number(items, item, scale):
    value = items.get(item)
    if value is None:
        return None
    number = int.from_bytes(value, "big", signed=item in SIGNED)
    return number / scale


def frame_from_items(frame, items):
    frame.number("OBS.temperature", item_number(items, OUTDOOR_TEMPERATURE, 10.0))
    frame.number("OBS.dewpoint", item_number(items, DEW_POINT, 10.0))
    pressure = item_number(items, RELATIVE_PRESSURE, 10.0)
    if pressure is None:
        pressure = item_number(items, ABSOLUTE_PRESSURE, 10.0)
    frame.number("OBS.pressure", pressure)
    rate = item_number(items, RAIN_RATE, 10.0)
    if rate is None:
        rate = item_number(items, PIEZO_RAIN_RATE, 10.0)
    frame.number("OBS.precipitation", rate, 2)
    speed = item_number(items, WIND_SPEED, 10.0)
    frame.number("OBS.windspeed", None if speed is None else speed * 3.6)
    direction = item_number(items, WIND_DIRECTION, 1.0)
    frame.number("OBS.winddirection", None if direction is None else direction % 360.0, 0)


def api_weather(frame, host, port, deadline):
    try:
        connection = socket.create_connection((host, port), timeout=deadline.remaining())
    except OSError as error:
        raise common.DecoderError("cannot reach the gateway at %s:%d: %s" % (host, port, error))
    with connection:
        connection.sendall(request(CMD_LIVEDATA))
        frame_from_items(frame, live_items(read_answer(connection, CMD_LIVEDATA, deadline)))


# The page's JSON gives each value as text with its unit: "6.3" with unit "C", "3.2 m/s",
# "1013.2 hPa", "0.0 mm/Hr". Conversions to the record's units by unit.
TEMPERATURE = {"C": lambda v: v, "F": lambda v: (v - 32.0) * 5.0 / 9.0}
PRESSURE = {"hpa": lambda v: v, "inhg": lambda v: v * 33.8638866667, "mmhg": lambda v: v * 1.33322}
SPEED = {"m/s": lambda v: v * 3.6, "km/h": lambda v: v, "mph": lambda v: v * 1.609344,
         "knots": lambda v: v * 1.852, "kn": lambda v: v * 1.852}
RATE = {"mm/hr": lambda v: v, "mm/h": lambda v: v, "in/hr": lambda v: v * 25.4,
        "in/h": lambda v: v * 25.4}


def page_value(entry, table, default_unit):
    text = str(entry.get("val", "")).strip()
    words = text.split()
    if not words:
        return None
    try:
        value = float(words[0].rstrip("%"))
    except ValueError:
        return None
    unit = (entry.get("unit") or (words[1] if len(words) > 1 else default_unit) or "").strip()
    convert = table.get(unit) or table.get(unit.lower())
    if convert is None:
        sys.stderr.write("%s: unit %r of item %s is unknown\n" % (NAME, unit, entry.get("id")))
        return None
    return convert(value)


def page_weather(frame, http, url):
    page = http.get_json(url.rstrip("/") + "/get_livedata_info")
    if not isinstance(page, dict):
        raise common.DecoderError("the gateway's page holds no live data")
    entries = {}
    for group in ("common_list", "rain", "piezoRain", "wh25"):
        for entry in page.get(group) or []:
            if isinstance(entry, dict) and "id" in entry:
                entries.setdefault(str(entry["id"]).lower(), entry)
    pressure = None
    for entry in page.get("wh25") or []:
        if isinstance(entry, dict) and entry.get("rel"):
            words = str(entry["rel"]).split()
            pressure = page_value({"val": entry["rel"], "id": "rel",
                                   "unit": words[1] if len(words) > 1 else "hPa"}, PRESSURE, "hPa")

    def value(item, table, default_unit):
        entry = entries.get("0x%02x" % item)
        return page_value(entry, table, default_unit) if entry else None

    frame.number("OBS.temperature", value(OUTDOOR_TEMPERATURE, TEMPERATURE, "C"))
    frame.number("OBS.dewpoint", value(DEW_POINT, TEMPERATURE, "C"))
    frame.number("OBS.pressure", pressure)
    rate = value(RAIN_RATE, RATE, "mm/Hr")
    frame.number("OBS.precipitation", rate, 2)
    frame.number("OBS.windspeed", value(WIND_SPEED, SPEED, "m/s"))
    direction = value(WIND_DIRECTION, {"": lambda v: v, "deg": lambda v: v}, "")
    frame.number("OBS.winddirection", None if direction is None else direction % 360.0, 0)


def weather(frame, http, source):
    source = source.strip().strip('"').strip()
    if source.lower().startswith(("http://", "https://")):
        page_weather(frame, http, source)
    else:
        host, port = parse_address(source, API_PORT)
        api_weather(frame, host, port, http.deadline)


def discovery_answers(deadline):
    """(name, host, port) of each gateway answering the broadcast discovery."""
    target = os.environ.get("NIVO_ECOWITT_DISCOVERY")
    host, port = parse_address(target, DISCOVERY_PORT) if target else ("255.255.255.255",
                                                                        DISCOVERY_PORT)
    try:
        seconds = float(os.environ.get("NIVO_ECOWITT_DISCOVERY_SECONDS", "3"))
    except ValueError:
        seconds = 3.0
    seconds = max(0.1, min(seconds, deadline.remaining() - 1.0))
    found = []
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
        udp.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        udp.settimeout(seconds)
        try:
            udp.sendto(request(CMD_BROADCAST), (host, port))
        except OSError as error:
            raise common.DecoderError("cannot send the discovery: %s" % error)
        while True:
            try:
                data, sender = udp.recvfrom(1024)
            except (socket.timeout, OSError):
                break
            gateway = parse_discovery(data)
            if gateway and gateway not in found:
                found.append(gateway)
    return found


def parse_discovery(data):
    """(name, host, port) from a discovery answer: MAC, IPv4 address, port, SSID."""
    if len(data) < 5 or data[:2] != HEADER or data[2] != CMD_BROADCAST:
        return None
    size = int.from_bytes(data[3:5], "big")
    body = data[2:2 + size]
    if len(body) != size or size < 16 or checksum(body[:-1]) != body[-1]:
        return None
    payload = body[3:-1]
    address = socket.inet_ntoa(payload[6:10])
    (port,) = struct.unpack(">H", payload[10:12])
    name_length = payload[12] if len(payload) > 12 else 0
    name = payload[13:13 + name_length].decode("ascii", "replace") or "Ecowitt gateway"
    return name, address, port


def probe(http, host, port):
    """The gateway answers live data at that address: a place to record."""
    frame = common.Frame()
    api_weather(frame, host, port, http.deadline)
    return frame.has_values()


def lookup(frame, http, text):
    wanted = text.strip()
    if wanted.lower() in ("ecowitt", "gateway", "ecowitt gateway", "fine offset"):
        for name, host, port in discovery_answers(http.deadline):
            frame.text("service", SERVICE)
            frame.text("location", "%s at %s" % (name, host))
            frame.text("url", "%s:%d" % (host, port))
        if not frame.has_values():
            raise common.DecoderError("no gateway answered the discovery")
        return
    try:
        host, port = parse_address(wanted, API_PORT)
    except common.DecoderError:
        raise common.DecoderError("%r is neither a gateway's address nor \"ecowitt\"" % wanted)
    if not common.is_address(host):
        raise common.DecoderError("%r is not a gateway's address" % wanted)
    if probe(http, host, port):
        frame.text("service", SERVICE)
        frame.text("location", "Ecowitt gateway at %s" % host)
        frame.text("url", "%s:%d" % (host, port))


if __name__ == "__main__":
    sys.exit(common.run(sys.argv[0], weather, lookup, describe))
