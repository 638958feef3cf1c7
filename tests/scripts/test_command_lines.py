"""Every program, benchmark, tool and script of the project answers --help with its use and
status 0, and refuses an option it does not know with status 2 before it reads or writes
anything: run in an empty folder, the folder stays empty."""

import glob
import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ["NIVO_SOURCE_DIR"]
BUILD = os.environ["NIVO_BINARY_DIR"]


def commands():
    """(name, command prefix) of each program the project builds or ships."""
    found = [("nivostat", [os.environ["NIVO_EXECUTABLE"]])]
    for name in ("bench_export", "bench_graphs", "bench_month_files", "bench_statistics",
                 "generate_month_archive"):
        found.append((name, [os.path.join(BUILD, "bench", name)]))
    found.append(("nivo_mkpdf", [os.path.join(BUILD, "docs", "nivo_mkpdf")]))
    found.append(("nivo_mkicon", [os.path.join(BUILD, "packaging", "nivo_mkicon")]))
    for script in sorted(glob.glob(os.path.join(SOURCE, "scripts", "*.sh"))):
        found.append((os.path.basename(script), ["bash", script]))
    for script in ("check_layers.py", "check_links.py", "make_floater_pictures.py"):
        found.append((script, ["/usr/bin/python3", os.path.join(SOURCE, "scripts", script)]))
    for decoder in sorted(glob.glob(os.path.join(SOURCE, "Resources", "Decoders", "*.py"))):
        if os.path.basename(decoder) != "nivo_decoder_common.py":
            found.append((os.path.basename(decoder), ["/usr/bin/python3", decoder]))
    return found


class CommandLines(unittest.TestCase):
    def run_in_empty_folder(self, command):
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ)
            env.pop("DISPLAY", None)
            env["HOME"] = folder
            env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
            env["XDG_DATA_HOME"] = os.path.join(folder, "data")
            run = subprocess.run(command, cwd=folder, env=env, capture_output=True, text=True,
                                 timeout=120, stdin=subprocess.DEVNULL)
            return run, sorted(os.listdir(folder))

    def test_help_tells_the_use(self):
        for name, command in commands():
            with self.subTest(name):
                run, left = self.run_in_empty_folder(command + ["--help"])
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                self.assertRegex(run.stdout.lower(), r"usage|fails|sets|draws|installs|writes",
                                 run.stdout)
                self.assertEqual(left, [])

    def test_an_unknown_option_is_refused(self):
        for name, command in commands():
            with self.subTest(name):
                run, left = self.run_in_empty_folder(command + ["--no-such-option"])
                self.assertEqual(run.returncode, 2, run.stdout[-2000:] + run.stderr[-2000:])
                self.assertIn("no-such-option", run.stderr)
                self.assertEqual(left, [], "%s wrote %s" % (name, left))


if __name__ == "__main__":
    unittest.main()
