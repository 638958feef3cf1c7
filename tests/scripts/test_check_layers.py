"""The layer checks: the include check run on the real tree passes, and on copies of it with one
include planted against the layers (upwards or sideways) it fails and names the file; the link
check passes on the real build and fails on a small build whose library calls a library its line
does not name."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["NIVO_SOURCE_DIR"]
SCRIPT = os.path.join(SOURCE, "scripts", "check-layers.sh")
LINK_SCRIPT = os.path.join(SOURCE, "scripts", "check-links.sh")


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
            ("datastore/MonthHolder.cpp", "web/NivoWebGen.h"),
            ("alerts/iceAlert.cpp", "notify/MailManager.h"),
            ("sources/TaskWrapper.cpp", "datastore/NivoDataManager.h"),
            ("web/NivoWebGen.cpp", "imagery/NivoImagery.h"),
            ("settings/SettingsStore.cpp", "datastore/WeatherSample.h"),
            # The ground: base below settings and platform, which stand side by side.
            ("base/LogManager.cpp", "settings/SettingsStore.h"),
            ("base/NivoPaths.cpp", "platform/SecretStore.h"),
            ("settings/SettingsStore.cpp", "platform/SecretStore.h"),
            ("platform/Workspace.cpp", "settings/SettingsStore.h"),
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
            ("web/NivoWebGen.cpp", "notify/MailManager.h"),
            ("reports/StatsManager.cpp", "datastore/NivoDataManager.h"),
            ("presentation/ui/FloaterWindow.cpp", "web/NivoWebGen.h"),
            ("settings/SettingsStore.cpp", "base/LogManager.h"),
            ("platform/Workspace.cpp", "base/LogManager.h"),
            ("datastore/SampleCache.cpp", "platform/SecretStore.h"),
        ]
        for planted_in, include in cases:
            with self.subTest(planted_in=planted_in, include=include):
                result = check_with(planted_in, include)
                self.assertEqual(result.returncode, 0, result.stderr)


    def test_dependency_lists_are_read_from_the_build(self):
        """Naming the dependency on the subsystem's line makes the sideways include pass."""
        work = tempfile.mkdtemp()
        try:
            code = os.path.join(work, "Code")
            shutil.copytree(os.path.join(SOURCE, "Code"), code)
            with open(os.path.join(code, "sources", "TaskWrapper.cpp"), "a") as source:
                source.write('\n#include "datastore/WeatherSample.h"\n')
            self.assertNotEqual(check(code).returncode, 0)
            lists = os.path.join(code, "CMakeLists.txt")
            with open(lists) as lists_file:
                text = lists_file.read()
            self.assertIn("nivo_subsystem(sources)", text)
            with open(lists, "w") as lists_file:
                lists_file.write(
                    text.replace("nivo_subsystem(sources)", "nivo_subsystem(sources DEPENDS datastore)")
                )
            result = check(code)
            self.assertEqual(result.returncode, 0, result.stderr)
        finally:
            shutil.rmtree(work)


class CheckLinks(unittest.TestCase):
    def test_real_build_links_only_its_lists(self):
        result = subprocess.run(
            ["bash", LINK_SCRIPT, os.environ["NIVO_BINARY_DIR"], os.path.join(SOURCE, "Code")],
            capture_output=True,
            text=True,
        )
        self.assertEqual(result.returncode, 0, result.stderr)

    SETTINGS_UNIT = "int ground(); int settings() { return ground(); }"

    def small_build(self, alpha_line, settings_unit=SETTINGS_UNIT):
        """A ground of three (base, settings and platform beside it), two subsystems and an
        application, built as archives; alpha calls beta."""
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        code = os.path.join(work, "Code")
        os.makedirs(code)
        with open(os.path.join(code, "CMakeLists.txt"), "w") as lists:
            lists.write(
                "nivo_layer(nivo_base FOLDERS base\n    LIBS Qt6::Core)\n"
                "nivo_layer(nivo_settings FOLDERS settings DEPENDS nivo_base)\n"
                "nivo_layer(nivo_platform FOLDERS platform DEPENDS nivo_base)\n"
                "set(NIVO_GROUND nivo_base nivo_settings nivo_platform)\n"
                + alpha_line
                + "\nnivo_subsystem(beta)\n"
                "nivo_layer(nivo_app FOLDERS core DEPENDS ${NIVO_GROUND} ${NIVO_SUBSYSTEMS})\n"
            )
        units = {
            "nivo_base": "int ground() { return 1; }",
            "nivo_settings": settings_unit,
            "nivo_platform": "int ground(); int platform() { return ground() + 2; }",
            "nivo_alpha": "int ground(); int beta(); int settings(); int platform();"
            " int alpha() { return ground() + beta() + settings() + platform(); }",
            "nivo_beta": "int ground(); int beta() { return ground() + 1; }",
            "nivo_app": "int alpha(); int beta(); int app() { return alpha() + beta(); }",
        }
        for name, text in units.items():
            source = os.path.join(work, name + ".cpp")
            with open(source, "w") as unit:
                unit.write(text + "\n")
            subprocess.run(["c++", "-c", source, "-o", source + ".o"], check=True)
            archive = os.path.join(work, "lib%s.a" % name)
            subprocess.run(["ar", "rcs", archive, source + ".o"], check=True)
        return subprocess.run(["bash", LINK_SCRIPT, work, code], capture_output=True, text=True)

    def test_planted_sideways_call_fails(self):
        result = self.small_build("nivo_subsystem(alpha)")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("nivo_alpha", result.stderr)
        self.assertIn("nivo_beta", result.stderr)
        self.assertIn("beta()", result.stderr)

    def test_named_dependency_links(self):
        result = self.small_build("nivo_subsystem(alpha DEPENDS beta)")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_ground_sideways_call_fails(self):
        result = self.small_build(
            "nivo_subsystem(alpha DEPENDS beta)",
            "int platform(); int settings() { return platform(); }",
        )
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("nivo_settings", result.stderr)
        self.assertIn("nivo_platform", result.stderr)
        self.assertIn("platform()", result.stderr)


if __name__ == "__main__":
    unittest.main()
