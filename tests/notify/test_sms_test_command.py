"""The sms-test command of the real program against a modem and message centre simulated on a
pseudo-terminal: the centre checks each block's checksum by the protocol's rule (the sum of the
7-bit values from STX to ETX) and answers it as the test says."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from message_centre import ACK, NAK, MessageCentre  # noqa: E402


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
        centre = MessageCentre(ACK)
        self.addCleanup(centre.close)
        status, stdout, _ = self.run_command(centre, self.settings_for(centre),
                                             "Frost", "in", "Z\u00fcrich")
        self.assertEqual(status, 0, stdout)
        self.assertIn("The message centre accepted the test message.", stdout)
        self.assertEqual(centre.dialled, ["01632960123"])
        self.assertEqual(centre.blocks, [(b"07700900123", b"Frost in Zurich", True)])

    def test_a_rejected_message(self):
        centre = MessageCentre(NAK)
        self.addCleanup(centre.close)
        status, stdout, _ = self.run_command(centre, self.settings_for(centre))
        self.assertEqual(status, 1, stdout)
        self.assertIn("TAP: Tried to send message 3 times. Failed.", stdout)
        self.assertEqual(len(centre.blocks), 3)
        self.assertEqual(centre.blocks[0][1], b"Test message from Nivostat")
        self.assertEqual(centre.dialled, ["01632960123"])

    def test_an_invalid_centre_number(self):
        centre = MessageCentre(ACK)
        self.addCleanup(centre.close)
        settings = self.settings_for(centre)
        settings["SMSCentreNumber"] = "1"
        status, _, stderr = self.run_command(centre, settings)
        self.assertEqual(status, 2)
        self.assertIn("the center telephone number is not valid", stderr)
        self.assertEqual(centre.dialled, [])


if __name__ == "__main__":
    unittest.main()
