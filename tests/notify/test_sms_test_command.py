"""The sms-test command of the real program against a modem and message centre simulated on a
pseudo-terminal: the centre checks each block's checksum by the protocol's rule (the sum of the
7-bit values from STX to ETX) and answers it as the test says."""

import os
import select
import shutil
import subprocess
import tempfile
import tty
import unittest

STX, ETX, CR, ESC = b"\x02", b"\x03", b"\r", b"\x1b"


def tap_checksum(data):
    total = sum(byte & 0x7F for byte in data)
    return bytes([0x30 + ((total >> 8) & 0xF), 0x30 + ((total >> 4) & 0xF), 0x30 + (total & 0xF)])


class Centre:
    """A Hayes modem answering with numeric codes and a message centre behind it."""

    def __init__(self, block_answer):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.block_answer = block_answer
        self.buffer = b""
        self.connected = False
        self.dialled = []
        self.blocks = []

    def close(self):
        os.close(self.slave)
        os.close(self.master)

    def serve(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return
        self.buffer += os.read(self.master, 1024)
        while self.buffer:
            if self.buffer.startswith(STX):
                end = self.buffer.find(ETX)
                if end < 0 or len(self.buffer) < end + 5:
                    return
                block, self.buffer = self.buffer[:end + 5], self.buffer[end + 5:]
                self.block(block, end)
                continue
            end = self.buffer.find(CR)
            if end < 0:
                return
            line, self.buffer = self.buffer[:end], self.buffer[end + 1:]
            self.line(line)

    def line(self, line):
        if line == b"ATZ":
            self.connected = False
            os.write(self.master, b"\r\nOK\r\n")
        elif line.startswith(b"ATDT"):
            self.dialled.append(line[4:].decode())
            self.connected = True
            os.write(self.master, b"10\r")
        elif line.startswith(b"AT"):
            os.write(self.master, b"0\r")
        elif line.startswith(ESC) and self.connected:
            os.write(self.master, b"110 1.8\r\x06\r")
        elif line == b"" and self.connected:
            os.write(self.master, b"ID=")

    def block(self, block, etx):
        fields = block[1:etx].split(CR)
        good = block[etx + 1:etx + 4] == tap_checksum(block[:etx + 1])
        self.blocks.append((fields[0], fields[1], good))
        os.write(self.master, self.block_answer if good else b"\r\x15\r")


class SmsTestCommand(unittest.TestCase):
    def setUp(self):
        self.profile = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.profile, ignore_errors=True)

    def run_command(self, centre, settings, *text):
        arguments = [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile]
        for key, value in settings.items():
            arguments += ["--set", "%s=%s" % (key, value)]
        arguments += ["sms-test", *text]
        process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The call steps once a second, with 8 seconds of dial delay: well under a minute.
        for _ in range(1200):
            if process.poll() is not None:
                break
            centre.serve(0.05)
        else:
            process.kill()
        stdout, stderr = process.communicate(timeout=60)
        return process.returncode, stdout.decode(), stderr.decode()

    def settings_for(self, centre):
        return {"SMSModemDevice": centre.path, "SMSCentreNumber": "01632960123",
                "SMSTelNumber": "07700900123"}

    def test_an_accepted_message(self):
        centre = Centre(b"\r\x06\r")
        self.addCleanup(centre.close)
        status, stdout, _ = self.run_command(centre, self.settings_for(centre),
                                             "Frost", "in", "Z\u00fcrich")
        self.assertEqual(status, 0, stdout)
        self.assertIn("The message centre accepted the test message.", stdout)
        self.assertEqual(centre.dialled, ["01632960123"])
        self.assertEqual(centre.blocks, [(b"07700900123", b"Frost in Zurich", True)])

    def test_a_rejected_message(self):
        centre = Centre(b"\r\x15\r")
        self.addCleanup(centre.close)
        status, stdout, _ = self.run_command(centre, self.settings_for(centre))
        self.assertEqual(status, 1, stdout)
        self.assertIn("TAP: Tried to send message 3 times. Failed.", stdout)
        self.assertEqual(len(centre.blocks), 3)
        self.assertEqual(centre.blocks[0][1], b"Test message from Nivostat")
        self.assertEqual(centre.dialled, ["01632960123"])

    def test_an_invalid_centre_number(self):
        centre = Centre(b"\r\x06\r")
        self.addCleanup(centre.close)
        settings = self.settings_for(centre)
        settings["SMSCentreNumber"] = "1"
        status, _, stderr = self.run_command(centre, settings)
        self.assertEqual(status, 2)
        self.assertIn("the center telephone number is not valid", stderr)
        self.assertEqual(centre.dialled, [])


if __name__ == "__main__":
    unittest.main()
