"""Fails when a source includes a header of a library its own library does not stand on.

The lists are the build's own (Code/CMakeLists.txt): a subsystem includes the ground, itself and
the subsystems its line names, nothing sideways or above; the ground includes only the ground;
only window code (ui/ folders and main.cpp) includes a ui/ folder, and window code may include
anything. Usage: check_layers.py [CODE_DIR]"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nivo_layers  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]*)"', re.MULTILINE)


def is_ui(path):
    return "/ui/" in "/" + path


def main():
    code = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Code")
    layers = nivo_layers.read_layers(code)
    ground = set(nivo_layers.ground(layers))
    owner = nivo_layers.layer_of_folder(layers)
    allowed = {name: nivo_layers.allowed_layers(layers, name) for name in layers}
    status = 0

    def report(path, included, why):
        nonlocal status
        print('check-layers: %s includes "%s" (%s)' % (path, included, why), file=sys.stderr)
        status = 1

    for root, _dirs, files in os.walk(code):
        for file_name in sorted(files):
            if not file_name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, file_name), code).replace(os.sep, "/")
            in_ui = is_ui(path) or path == "core/main.cpp"
            layer = owner.get(path.split("/")[0])
            with open(os.path.join(root, file_name), errors="replace") as source:
                includes = INCLUDE.findall(source.read())
            for included in includes:
                # A bare name is a file beside the includer: same folder, same layer.
                if "/" not in included:
                    continue
                if is_ui(included):
                    if not in_ui:
                        report(path, included, "only window code includes a ui/ folder")
                    continue
                if in_ui:
                    continue
                target = owner.get(included.split("/")[0])
                if target is None:
                    if os.path.isdir(os.path.join(code, included.split("/")[0])):
                        report(path, included, "its folder belongs to no library")
                    continue
                if layer is None:
                    report(path, included, "the includer's folder belongs to no library")
                elif target not in allowed[layer]:
                    if layer in ground and target in ground:
                        why = "%s does not stand on %s: the ground's lines in Code/CMakeLists.txt" % (
                            layer,
                            target,
                        )
                    elif layer in ground:
                        why = "the ground layer knows no subsystem"
                    elif target == "nivo_app":
                        why = "a subsystem never reaches up into the application"
                    else:
                        why = "%s does not stand on %s: its line in Code/CMakeLists.txt" % (
                            layer,
                            target,
                        )
                    report(path, included, why)
    return status


if __name__ == "__main__":
    sys.exit(main())
