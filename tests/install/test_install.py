"""Installing: `cmake --install` into a temporary prefix gives a program that runs from there
alone (resources found from the prefix, no build tree on the path) with its menu entry, icons,
manual page, completion and service unit; the Debian package holds the same files."""

import glob
import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["NIVO_BINARY_DIR"]
APP_ID = "org.nivostat.Nivostat"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
SIMULATED = ["--set", "Location1decoderName=Simulated station", "--set", "Location1_URL=Glasgow",
             "--set", "Location1decoderName2=", "--set", "Location2InUse=NO",
             "--set", "Location3InUse=NO", "--set", "imageryOn1=NO", "--set", "imageryOn2=NO",
             "--set", "imageryOn3=NO", "--set", "checkUpdates=NO"]


def installed_files(prefix):
    files = []
    for folder, _, names in os.walk(prefix):
        files += [os.path.relpath(os.path.join(folder, name), prefix) for name in names]
    return files


def expected_files():
    """The files a user's desktop, shell and service manager look for, below the prefix."""
    files = ["bin/nivostat",
             "share/applications/%s.desktop" % APP_ID,
             "share/metainfo/%s.metainfo.xml" % APP_ID,
             "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
             "share/man/man1/nivostat.1.gz",
             "share/bash-completion/completions/nivostat",
             "lib/systemd/user/nivostat.service",
             "share/doc/nivostat/copyright",
             "share/doc/nivostat/examples/nivostat-system.service",
             "share/nivostat/Localizable.json",
             "share/nivostat/Decoders/simulated_station.py"]
    files += ["share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID)
              for size in ICON_SIZES]
    return files


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.prefix = os.path.join(cls.work, "prefix")
        # Staged as a packager does: DESTDIR in front of the prefix.
        cls.stage = os.path.join(cls.work, "stage")
        env = dict(os.environ, DESTDIR=cls.stage)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       env=env, stdout=subprocess.DEVNULL)
        # Moved to where the prefix says, so that no path of the build tree can be used.
        shutil.move(cls.stage + cls.prefix, cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_files_in_their_places(self):
        files = installed_files(self.prefix)
        for path in expected_files():
            self.assertIn(path, files)
        self.assertTrue([f for f in files if f.startswith("lib/nivostat/python3/OMGetProxies")],
                        files)
        # Nothing built for one architecture under share/.
        self.assertFalse([f for f in files if f.startswith("share/") and f.endswith(".so")])
        with open(os.path.join(self.prefix, "lib/systemd/user/nivostat.service")) as f:
            unit = f.read()
        self.assertIn("ExecStart=%s/bin/nivostat --headless\n" % self.prefix, unit)
        self.assertIn("Type=notify\n", unit)
        with gzip.open(os.path.join(self.prefix, "share/man/man1/nivostat.1.gz"), "rt") as f:
            page = f.read()
        for word in ["\\-\\-headless", "export", "query", "doctor"]:
            self.assertIn(word, page)

    def test_validators_accept_the_desktop_files(self):
        rows = [("desktop-file-validate", "share/applications/%s.desktop" % APP_ID, []),
                ("appstreamcli", "share/metainfo/%s.metainfo.xml" % APP_ID,
                 ["validate", "--no-net"])]
        for tool, path, arguments in rows:
            with self.subTest(tool):
                if not shutil.which(tool):
                    self.skipTest("%s is not installed" % tool)
                run = subprocess.run([tool] + arguments + [os.path.join(self.prefix, path)],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_installed_program_runs_from_the_prefix(self):
        profile = os.path.join(self.work, "profile")
        env = {"PATH": "/usr/bin:/bin", "HOME": self.work, "TZ": "Europe/London",
               "LC_ALL": "C.UTF-8", "NIVO_SECRET_STORE": "file"}
        run = subprocess.run(
            [os.path.join(self.prefix, "bin", "nivostat"), "--headless", "--profile", profile,
             "--cycles", "1", "--clock", "2026-03-01T00:00:00@600"] + SIMULATED,
            env=env, cwd=self.work, capture_output=True, text=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])
        self.assertNotIn(BUILD, run.stderr)
        months = glob.glob(os.path.join(profile, "data/Nivostat/NivoData/Location1/2026/*.xml"))
        self.assertEqual(len(months), 1, run.stderr[-3000:])
        doctor = subprocess.run([os.path.join(self.prefix, "bin", "nivostat"), "doctor",
                                 "--profile", profile], env=env, cwd=self.work,
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(doctor.returncode, 0, doctor.stdout + doctor.stderr)
        self.assertIn("Simulated station", doctor.stdout)

    def test_bash_completion(self):
        helper = "/usr/share/bash-completion/bash_completion"
        if not os.path.exists(helper):
            self.skipTest("bash-completion is not installed")
        script = ('source %s; source %s; COMP_WORDS=(%s ex); COMP_CWORD=1; COMP_LINE="nivostat ex";'
                  ' COMP_POINT=${#COMP_LINE}; _nivostat; echo "${COMPREPLY[@]}"' %
                  (helper, os.path.join(self.prefix, "share/bash-completion/completions/nivostat"),
                   os.path.join(self.prefix, "bin", "nivostat")))
        run = subprocess.run(["bash", "-c", script], capture_output=True, text=True)
        self.assertEqual(run.stdout.split(), ["export"], run.stderr)


class DebianPackage(unittest.TestCase):
    def test_package_holds_the_installed_files(self):
        missing = [tool for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps") if not shutil.which(tool)]
        if missing:
            self.skipTest("no Debian package without %s" % ", ".join(missing))
        out = tempfile.mkdtemp()
        try:
            subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config",
                            os.path.join(BUILD, "CPackConfig.cmake")], check=True,
                           stdout=subprocess.DEVNULL)
            packages = glob.glob(os.path.join(out, "nivostat_*.deb"))
            self.assertEqual(len(packages), 1, os.listdir(out))
            listing = subprocess.run(["dpkg-deb", "-c", packages[0]], check=True,
                                     capture_output=True, text=True).stdout
            files = [line.split()[-1].lstrip("./") for line in listing.splitlines()]
            for path in expected_files():
                self.assertIn("usr/" + path, files)
            fields = subprocess.run(["dpkg-deb", "-f", packages[0], "Depends", "Version"],
                                    check=True, capture_output=True, text=True).stdout
            for dependency in ["python3", "libqt6core6", "libplist", "libcurl4", "libsystemd0"]:
                self.assertIn(dependency, fields)
            if shutil.which("lintian"):
                run = subprocess.run(["lintian", packages[0]], capture_output=True, text=True)
                errors = [line for line in run.stdout.splitlines() if line.startswith("E:")]
                self.assertEqual(errors, [], run.stdout)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
