"""reset FILE: forget earlier refusals; check FILE: fail (and show them) when a test run's
programs tried to look up or reach a host beyond loopback."""

import os
import sys

action, path = sys.argv[1], sys.argv[2]
if action == "reset":
    if os.path.exists(path):
        os.remove(path)
    sys.exit(0)
if os.path.exists(path):
    with open(path) as refusals:
        lines = refusals.read().strip()
    if lines:
        print("A test went beyond loopback:\n" + lines, file=sys.stderr)
        sys.exit(1)
print("no test looked up or reached a host beyond loopback")
