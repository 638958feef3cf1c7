"""The program run headless for one cycle with web pages on: a real decoder's reading ends up
in the generated site, and the site on a real FTP server on loopback, before the program
ends."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["NIVO_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
from nivo_resources import resources_without_decoders  # noqa: E402

PASSWORD = "s3cret-Pw"


class FtpServer:
    def __init__(self, work, login_delay=0.0):
        self.root = os.path.join(work, "server")
        os.makedirs(os.path.join(self.root, "www"))
        self.received = os.path.join(work, "received.txt")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SOURCE, "tests", "support", "ftp_server.py"),
             "--root", self.root, "--user", "nivo", "--password", PASSWORD,
             "--received", self.received, "--login-delay", str(login_delay)],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.port = int(line.split()[1])

    def files(self):
        if not os.path.exists(self.received):
            return []
        with open(self.received) as f:
            return f.read().split()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


class SiteRun(unittest.TestCase):
    """A profile, a resource folder with the fixture decoder, and a loopback FTP server."""

    login_delay = 0.0

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.resources, decoders = resources_without_decoders(self.work)
        shutil.copy(os.path.join(SOURCE, "tests", "fixtures", "decoders", "good_decoder.py"),
                    decoders)
        self.profile = os.path.join(self.work, "profile")
        self.server = FtpServer(self.work, self.login_delay)

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def arguments(self, cycles):
        settings = ["webPageMasterSwitch=YES", "FTPEnabled=YES", "FTPUser=nivo",
                    "FTPURL=ftp://127.0.0.1:%d/www" % self.server.port,
                    "Location1=Glasgow", "Location2=Hull & Goole", "Location3InUse=NO",
                    "imageryOn1=NO", "imageryOn2=NO", "imageryOn3=NO"]
        for number in (1, 2):
            settings += ["Location%d_URL=place%d" % (number, number),
                         "Location%ddecoderName=Good Decoder" % number,
                         "Location%ddecoderName2=" % number]
        arguments = [os.environ["NIVO_EXECUTABLE"], "--headless", "--profile", self.profile,
                     "--resources", self.resources]
        if cycles:
            arguments += ["--cycles", str(cycles)]
        for setting in settings:
            arguments += ["--set", setting]
        return arguments

    @staticmethod
    def environment(extra_env):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(extra_env)
        return env

    def store_password(self):
        """The FTP password in the secret store's file, as the password command stores it."""
        stored = subprocess.run(
            [os.environ["NIVO_EXECUTABLE"], "--profile", self.profile, "password", "ftp"],
            input=PASSWORD + "\n", env=self.environment({"NIVO_SECRET_STORE": "file"}),
            capture_output=True, text=True, timeout=60)
        self.assertEqual(stored.returncode, 0, stored.stderr)

    def run_program(self, extra_env):
        return subprocess.run(self.arguments(1), env=self.environment(extra_env),
                              capture_output=True, text=True, timeout=240)


def jpeg_size(data):
    """The (width, height) of a JPEG from its frame header, or None."""
    if not data.startswith(b"\xff\xd8"):
        return None
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            return None
        marker, length = data[at + 1], int.from_bytes(data[at + 2:at + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2):
            return (int.from_bytes(data[at + 7:at + 9], "big"),
                    int.from_bytes(data[at + 5:at + 7], "big"))
        at += 2 + length
    return None


class PublishedSite(SiteRun):

    def test_one_cycle_is_published_before_the_program_ends(self):
        self.store_password()
        run = self.run_program({"NIVO_SECRET_STORE": "file"})
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        self.assertIn("Web page upload finished.", run.stderr)
        self.assertNotIn(PASSWORD, run.stderr + run.stdout)

        site = os.path.join(self.profile, "data", "Nivostat", "NivoWeb")
        for name in ("index.html", "menu.html", "stats.html", "background.jpg",
                     "conditions1.html", "conditions2.html", "journal1.html", "journal2.html",
                     "journal3.html"):
            self.assertTrue(os.path.exists(os.path.join(site, name)), name)
        self.assertFalse(os.path.exists(os.path.join(site, "conditions3.html")))

        received = self.server.files()
        for name in ("background.jpg", "index.html", "menu.html", "stats.html",
                     "conditions1.html", "journal1.html", "journal2.html", "conditions2.html"):
            self.assertIn("www/" + name, received)
            with open(os.path.join(site, name), "rb") as local, \
                    open(os.path.join(self.server.root, "www", name), "rb") as remote:
                self.assertEqual(local.read(), remote.read(), name)

        # The graphs of each place in use, as the web shows them.
        graphs = ("temperature", "dewpoint", "windchill", "rh", "windspeed", "winddirection",
                  "precipitation", "precipitationc", "pressure")
        for place in (1, 2):
            for graph in graphs:
                for span in ("", "-week", "-month"):
                    name = "%s%d%s.jpg" % (graph, place, span)
                    with open(os.path.join(self.server.root, "www", name), "rb") as remote:
                        self.assertEqual(jpeg_size(remote.read()), (1200, 600), name)
        for name in ("favicon.svg", "favicon.png"):
            self.assertIn("www/" + name, received)
        self.assertNotIn("No such file", run.stderr)

        with open(os.path.join(self.server.root, "www", "conditions2.html"), "rb") as f:
            page = f.read()
        page.decode("ascii")   # the page is ASCII throughout
        text = page.decode("ascii")
        self.assertIn("Current weather in Hull &amp; Goole", text)
        self.assertIn("Light snow, 2 km", text)
        self.assertIn("-3.5&#176;C", text)

    def test_without_a_password_nothing_is_sent(self):
        run = self.run_program({"NIVO_SECRET_STORE": "file"})
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        self.assertIn("FTP Error: Password is blank. FTP upload aborting.", run.stderr)
        self.assertEqual(self.server.files(), [])
        self.assertTrue(os.path.exists(
            os.path.join(self.profile, "data", "Nivostat", "NivoWeb", "index.html")))


class StopDuringUpload(SiteRun):
    """A stop signal while the upload is half-way: the program sends the rest, then ends."""

    login_delay = 0.4

    def test_the_upload_finishes_before_the_program_ends(self):
        self.store_password()
        program = subprocess.Popen(self.arguments(0),
                                   env=self.environment({"NIVO_SECRET_STORE": "file"}),
                                   stderr=subprocess.PIPE, text=True)
        seen = []
        try:
            for line in program.stderr:
                seen.append(line)
                if "FTP: Uploaded index.html to FTP server" in line:
                    program.send_signal(signal.SIGTERM)
                    break
            rest = program.communicate(timeout=120)[1]
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.assertEqual(program.returncode, 0, "".join(seen)[-2000:] + rest[-2000:])
        self.assertIn("Web page upload finished.", rest)
        received = self.server.files()
        for name in ("menu.html", "stats.html", "conditions1.html", "journal1.html",
                     "journal2.html", "conditions2.html"):
            self.assertIn("www/" + name, received)


if __name__ == "__main__":
    unittest.main()
