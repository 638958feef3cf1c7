"""The layer check run on the real tree passes, and on copies of it with one include planted
against the layers it fails and names the file."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["NIVO_SOURCE_DIR"]
SCRIPT = os.path.join(SOURCE, "scripts", "check-layers.sh")


def check(code_dir):
    return subprocess.run(["bash", SCRIPT, code_dir], capture_output=True, text=True)


def check_with(planted_in, include):
    """The check on a copy of the tree with one include added to one file."""
    work = tempfile.mkdtemp()
    try:
        code = os.path.join(work, "Code")
        shutil.copytree(os.path.join(SOURCE, "Code"), code)
        with open(os.path.join(code, planted_in), "a") as source:
            source.write('\n#include "%s"\n' % include)
        return check(code)
    finally:
        shutil.rmtree(work)


class CheckLayers(unittest.TestCase):
    def test_tree_holds_its_layers(self):
        result = check(os.path.join(SOURCE, "Code"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_planted_include_fails(self):
        cases = [
            ("base/NivoTime.cpp", "datastore/WeatherSample.h"),
            ("settings/SettingsStore.cpp", "sources/TaskWrapper.h"),
            ("datastore/SampleCache.cpp", "core/NivoController.h"),
            ("sources/TaskWrapper.cpp", "core/ui/LogWindow.h"),
            ("core/NivoController.cpp", "core/ui/LogWindow.h"),
        ]
        for planted_in, include in cases:
            with self.subTest(planted_in=planted_in, include=include):
                result = check_with(planted_in, include)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(planted_in, result.stderr)
                self.assertIn(include, result.stderr)

    def test_allowed_includes_pass(self):
        cases = [
            ("datastore/SampleCache.cpp", "base/LogManager.h"),
            ("sources/TaskWrapper.cpp", "settings/SettingsStore.h"),
            ("core/NivoController.cpp", "datastore/NivoDataManager.h"),
            ("core/ui/LogWindow.cpp", "core/NivoController.h"),
        ]
        for planted_in, include in cases:
            with self.subTest(planted_in=planted_in, include=include):
                result = check_with(planted_in, include)
                self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
