"""A simulated Ecowitt / Fine Offset gateway on loopback, as the gateway API document describes
it: the binary TCP API (live data, command 0x27), the UDP discovery answer (command 0x12) and
the JSON of the gateway's own page (/get_livedata_info).

Run as a program it serves until stopped and prints "PORT <tcp> <udp> <http>" first:
  ecowitt_gateway.py [--silent] [--temperature C] [--pressure HPA] ...
"""

import argparse
import http.server
import json
import socket
import socketserver
import struct
import sys
import threading

HEADER = b"\xff\xff"


def checksum(data):
    return sum(data) & 0xFF


def packet(command, payload, long_size):
    size_bytes = 2 if long_size else 1
    size = 1 + size_bytes + len(payload) + 1
    body = bytes([command]) + size.to_bytes(size_bytes, "big") + payload
    return HEADER + body + bytes([checksum(body)])


def item(number, value, size, signed=False):
    return bytes([number]) + int(value).to_bytes(size, "big", signed=signed)


class Values:
    """What the simulated sensors measure; None: that sensor is not there."""

    def __init__(self, temperature=-3.5, dewpoint=-6.1, humidity=81, pressure=1013.2,
                 absolute=1001.9, windspeed=3.2, gust=4.1, direction=359, rain_rate=1.2,
                 piezo_rain_rate=None, extra_items=b""):
        self.temperature, self.dewpoint, self.humidity = temperature, dewpoint, humidity
        self.pressure, self.absolute = pressure, absolute
        self.windspeed, self.gust, self.direction = windspeed, gust, direction
        self.rain_rate, self.piezo_rain_rate = rain_rate, piezo_rain_rate
        self.extra_items = extra_items

    def live_payload(self):
        """Items in the order a GW1100 sends them, with indoor and battery items between."""
        parts = [item(0x01, 212, 2, True), item(0x06, 45, 1)]
        if self.absolute is not None:
            parts.append(item(0x08, round(self.absolute * 10), 2))
        if self.pressure is not None:
            parts.append(item(0x09, round(self.pressure * 10), 2))
        if self.temperature is not None:
            parts.append(item(0x02, round(self.temperature * 10), 2, True))
        if self.humidity is not None:
            parts.append(item(0x07, self.humidity, 1))
        if self.dewpoint is not None:
            parts.append(item(0x03, round(self.dewpoint * 10), 2, True))
        if self.direction is not None:
            parts.append(item(0x0A, self.direction, 2))
        if self.windspeed is not None:
            parts.append(item(0x0B, round(self.windspeed * 10), 2))
            parts.append(item(0x0C, round(self.gust * 10), 2))
            parts.append(item(0x19, round(self.gust * 10), 2))
        parts.append(item(0x15, 1340, 4))
        parts.append(item(0x16, 0, 2))
        parts.append(item(0x17, 0, 1))
        if self.rain_rate is not None:
            parts += [item(0x0D, 8, 2), item(0x0E, round(self.rain_rate * 10), 2),
                      item(0x10, 30, 2), item(0x11, 330, 2), item(0x12, 616, 4),
                      item(0x13, 5340, 4)]
        if self.piezo_rain_rate is not None:
            parts.append(item(0x80, round(self.piezo_rain_rate * 10), 2))
        parts += [item(0x1A, 183, 2, True), item(0x22, 57, 1), item(0x2B, 95, 2),
                  item(0x2C, 34, 1), bytes([0x4C]) + bytes(16), self.extra_items]
        return b"".join(parts)

    def page(self):
        common = []
        if self.temperature is not None:
            common.append({"id": "0x02", "val": "%.1f" % self.temperature, "unit": "C"})
        if self.humidity is not None:
            common.append({"id": "0x07", "val": "%d%%" % self.humidity})
        if self.dewpoint is not None:
            common.append({"id": "0x03", "val": "%.1f" % self.dewpoint, "unit": "C"})
        if self.windspeed is not None:
            common.append({"id": "0x0B", "val": "%.1f m/s" % self.windspeed})
            common.append({"id": "0x0C", "val": "%.1f m/s" % self.gust})
        if self.direction is not None:
            common.append({"id": "0x0A", "val": "%d" % self.direction})
        page = {"common_list": common}
        if self.rain_rate is not None:
            page["rain"] = [{"id": "0x0D", "val": "0.8 mm"},
                            {"id": "0x0E", "val": "%.1f mm/Hr" % self.rain_rate}]
        if self.pressure is not None:
            page["wh25"] = [{"intemp": "21.2", "unit": "C", "inhumi": "45%",
                             "abs": "%.1f hPa" % self.absolute, "rel": "%.1f hPa" % self.pressure}]
        return page


class Gateway:
    """The three services on free loopback ports; a context manager."""

    def __init__(self, values=None, silent=False, corrupt=False, name="GW1100B-WIFI1F2A"):
        self.values = values or Values()
        self.silent, self.corrupt, self.name = silent, corrupt, name
        self.requests = []
        self.stopping = threading.Event()
        gateway = self

        class ApiHandler(socketserver.BaseRequestHandler):
            def handle(self):
                data = b""
                while len(data) < 5:
                    chunk = self.request.recv(64)
                    if not chunk:
                        return
                    data += chunk
                gateway.requests.append(data)
                if gateway.silent:
                    gateway.stopping.wait(120)
                    return
                if data[:5] != HEADER + bytes([0x27, 3, 0x2A]):
                    return
                answer = packet(0x27, gateway.values.live_payload(), True)
                if gateway.corrupt:
                    answer = answer[:-1] + bytes([(answer[-1] + 1) & 0xFF])
                self.request.sendall(answer)

        class PageHandler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path != "/get_livedata_info":
                    self.send_error(404)
                    return
                body = json.dumps(gateway.values.page()).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        class Server(socketserver.ThreadingTCPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.api = Server(("127.0.0.1", 0), ApiHandler)
        self.page = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
        self.page.daemon_threads = True
        self.discovery = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.discovery.bind(("127.0.0.1", 0))
        self.discovery.settimeout(0.1)
        self.threads = [threading.Thread(target=self.api.serve_forever, args=(0.05,), daemon=True),
                        threading.Thread(target=self.page.serve_forever, args=(0.05,),
                                         daemon=True),
                        threading.Thread(target=self.answer_discovery, daemon=True)]

    def discovery_answer(self):
        name = self.name.encode("ascii")
        payload = (bytes.fromhex("d8bc38a1b2c3") + socket.inet_aton("127.0.0.1")
                   + struct.pack(">H", self.api_port) + bytes([len(name)]) + name)
        return packet(0x12, payload, True)

    def answer_discovery(self):
        while not self.stopping.is_set():
            try:
                data, sender = self.discovery.recvfrom(64)
            except (socket.timeout, OSError):
                continue
            if data == HEADER + bytes([0x12, 3, 0x15]):
                self.discovery.sendto(self.discovery_answer(), sender)

    @property
    def api_port(self):
        return self.api.server_address[1]

    @property
    def discovery_port(self):
        return self.discovery.getsockname()[1]

    @property
    def page_url(self):
        return "http://127.0.0.1:%d" % self.page.server_address[1]

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.api.shutdown()
        self.page.shutdown()
        for thread in self.threads:
            thread.join()
        self.api.server_close()
        self.page.server_close()
        self.discovery.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--silent", action="store_true", help="accept and never answer")
    parser.add_argument("--temperature", type=float, default=-3.5)
    parser.add_argument("--pressure", type=float, default=1013.2)
    arguments = parser.parse_args()
    values = Values(temperature=arguments.temperature, pressure=arguments.pressure)
    with Gateway(values, silent=arguments.silent) as gateway:
        print("PORT %d %d %s" % (gateway.api_port, gateway.discovery_port, gateway.page_url),
              flush=True)
        try:
            sys.stdin.read()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
