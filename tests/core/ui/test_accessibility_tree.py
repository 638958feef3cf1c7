"""What a screen reader reads of the running program: the program runs its windows on a private
X server with a session bus of its own, and the accessibility tree is read over AT-SPI, as Orca
reads it. The newest reading's values are there as text (the key views, the Current Conditions
window, the graphs) and every button, box, slider and field on screen has a name."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["NIVO_SOURCE_DIR"], "tests", "support"))
from nivo_resources import OFFLINE  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Run inside the session bus: waits for the program's first reading to reach its windows, then
# prints every text of the tree and the controls without a name, as JSON.
PROBE = r'''
import json, sys, time
import pyatspi

CONTROLS = {"push button", "check box", "radio button", "combo box", "slider", "spin button",
            "text", "toggle button", "menu button"}


def walk(node, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        role, name, state = node.getRoleName(), node.name or "", node.getState()
        description = node.description or ""
    except Exception:
        return
    showing = state.contains(pyatspi.STATE_SHOWING)
    for text in (name, description):
        if text:
            found["texts"].append(text)
    try:
        value = node.queryText()
        found["texts"].append(value.getText(0, min(value.characterCount, 2000)))
    except Exception:
        pass
    if showing and role in CONTROLS and not name.strip():
        found["unnamed"].append("%s in %s" % (role, found["window"]))
    try:
        children = [node.getChildAtIndex(i) for i in range(min(node.childCount, 500))]
    except Exception:
        children = []
    for child in children:
        if depth == 1:
            try:
                found["window"] = child.name
            except Exception:
                pass
        walk(child, found, depth + 1)


def read():
    found = {"texts": [], "unnamed": [], "window": ""}
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and (app.name or "").lower().startswith("nivostat"):
            walk(app, found, 1)
    return found


deadline = time.time() + float(sys.argv[1])
found = read()
while time.time() < deadline:
    joined = "\n".join(found["texts"])
    if "Temperature " in joined and "Updated at" in joined and "Latest:" in joined:
        break
    time.sleep(1)
    found = read()
print(json.dumps(found))
'''


def missing_tools():
    wanted = ["Xvfb", "dbus-run-session"]
    missing = [tool for tool in wanted if shutil.which(tool) is None]
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    if subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"],
                      capture_output=True).returncode != 0:
        missing.append("python3-pyatspi")
    return missing


def free_display():
    number = 120
    while os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
        number += 1
    return number


class AccessibilityTree(unittest.TestCase):
    def setUp(self):
        missing = missing_tools()
        # scripts/install-deps.sh installs them; a machine without them cannot run this test.
        self.assertEqual(missing, [], "install xvfb dbus at-spi2-core python3-pyatspi")
        self.work = tempfile.mkdtemp()
        self.display = free_display()
        self.xvfb = subprocess.Popen(
            ["Xvfb", ":%d" % self.display, "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % self.display):
                break
            time.sleep(0.1)

    def tearDown(self):
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)
        shutil.rmtree(self.work, ignore_errors=True)

    def read_tree(self):
        probe = os.path.join(self.work, "probe.py")
        with open(probe, "w") as f:
            f.write(PROBE)
        program = [os.environ["NIVO_EXECUTABLE"], *OFFLINE,
                   "--profile", os.path.join(self.work, "profile"),
                   "--resources", os.environ["NIVO_RESOURCES_DIR"],
                   "--set", "Location1_URL=55.9533,-3.1883",
                   "--set", "Location1decoderName=Simulated station",
                   "--set", "Location1decoderName2=",
                   "--set", "Location2InUse=NO", "--set", "Location3InUse=NO",
                   "--set", "FTPEnabled=NO",
                   # Past the first run's questions, which would wait for an answer.
                   "--set", "docsVersion=2", "--set", "buildNumber=8989"]
        # The bus of the accessibility tree, the program and then the reader, in one session.
        session = (
            '"$BUS_LAUNCHER" --launch-immediately >/dev/null 2>&1 &\n'
            'sleep 1\n'
            '"$@" >"$PROGRAM_LOG" 2>&1 &\n'
            'program=$!\n'
            '/usr/bin/python3 "$PROBE" 90\n'
            'status=$?\n'
            'kill $program 2>/dev/null; wait $program 2>/dev/null\n'
            'exit $status\n')
        env = dict(os.environ)
        env.update({"DISPLAY": ":%d" % self.display, "QT_QPA_PLATFORM": "xcb",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                    "BUS_LAUNCHER": BUS_LAUNCHER, "PROBE": probe,
                    "PROGRAM_LOG": os.path.join(self.work, "program.log"),
                    "NO_AT_BRIDGE": "0"})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        run = subprocess.run(["dbus-run-session", "--", "bash", "-c", session, "session", *program],
                             env=env, capture_output=True, text=True, timeout=240)
        with open(env["PROGRAM_LOG"]) as f:
            log = f.read()
        self.assertEqual(run.returncode, 0, run.stderr[-3000:] + log[-3000:])
        return json.loads(run.stdout.strip().splitlines()[-1]), log

    def test_the_weather_is_read_and_every_control_named(self):
        found, log = self.read_tree()
        texts = "\n".join(found["texts"])
        self.assertIn("Temperature ", texts, log[-3000:])
        # The key views read the newest reading as shown, the humidity with it.
        self.assertRegex(texts, r"Temperature -?\d+\.\d\u00b0C")
        self.assertRegex(texts, r"Relative humidity \d+%")
        self.assertRegex(texts, r"Pressure \d+\.\d+ ")
        self.assertIn("Updated at", texts)
        # A graph: its title, its period and its latest value.
        self.assertRegex(texts, r"From .* to .*\. Latest: ")
        # No invented or unexplained values.
        self.assertNotIn("(Cal)", texts)
        self.assertNotIn("N/A", texts)
        self.assertEqual(found["unnamed"], [])


if __name__ == "__main__":
    unittest.main()
