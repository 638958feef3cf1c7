"""Debian's mosquitto broker on a loopback port, and a subscriber reading back what it keeps."""

import os
import shutil
import socket
import subprocess
import time

AVAILABLE = os.path.exists("/usr/sbin/mosquitto") and shutil.which("mosquitto_sub")


class Broker:
    def __init__(self, work, port):
        self.config = os.path.join(work, "mosquitto.conf")
        with open(self.config, "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % port)
        self.port = port
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["/usr/sbin/mosquitto", "-c", self.config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("mosquitto did not start")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait(timeout=10)
            self.process = None

    def retained(self, *topics):
        """topic -> payload of every retained message below the topics."""
        arguments = ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-v", "-W", "2"]
        for topic in topics:
            arguments += ["-t", topic]
        run = subprocess.run(arguments, capture_output=True, text=True)
        messages = {}
        for line in run.stdout.splitlines():
            topic, _, payload = line.partition(" ")
            messages[topic] = payload
        return messages
