"""A simulated Davis WeatherLink Live on loopback: /v1/current_conditions as its local API
documents it, with an ISS (data structure type 1: Fahrenheit, mph, rain in tips of the
collector), a barometer (type 3, inches of mercury) and the indoor sensors (type 4)."""

import http.server
import json
import threading


def iss(temp=62.7, hum=63.1, dew_point=50.0, wind_speed_last=5.0, wind_dir_last=270,
        rain_rate_last=3, rain_size=2, txid=1):
    return {"lsid": 48308 + txid, "data_structure_type": 1, "txid": txid, "temp": temp,
            "hum": hum, "dew_point": dew_point, "wet_bulb": None, "heat_index": temp,
            "wind_chill": temp, "wind_speed_last": wind_speed_last,
            "wind_dir_last": wind_dir_last, "wind_speed_avg_last_1_min": wind_speed_last,
            "rain_size": rain_size, "rain_rate_last": rain_rate_last, "rain_rate_hi": 0,
            "rainfall_last_15_min": 0, "rainfall_daily": 12, "solar_rad": 747,
            "uv_index": 5.5, "rx_state": 0, "trans_battery_flag": 0}


def barometer(bar_sea_level=30.008):
    return {"lsid": 48306, "data_structure_type": 3, "bar_sea_level": bar_sea_level,
            "bar_trend": -0.012, "bar_absolute": bar_sea_level - 0.246}


INDOOR = {"lsid": 48307, "data_structure_type": 4, "temp_in": 78.0, "hum_in": 41.1,
          "dew_point_in": 52.8, "heat_index_in": 78.4}


class WeatherLinkLive:
    """Serves the conditions on a free loopback port; a context manager."""

    def __init__(self, conditions=None):
        self.conditions = conditions or [INDOOR, iss(), barometer()]
        self.requests = []
        live = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                live.requests.append(self.path)
                if self.path != "/v1/current_conditions":
                    self.send_error(404)
                    return
                body = json.dumps({"data": {"did": "001D0A700002", "ts": 1766016000,
                                            "conditions": live.conditions},
                                   "error": None}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,),
                                       daemon=True)

    @property
    def address(self):
        return "127.0.0.1:%d" % self.server.server_address[1]

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.thread.join()
        self.server.server_close()
