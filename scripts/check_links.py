"""Fails when a library of the program uses a symbol that only a library it does not stand on
defines (the dependency lists in Code/CMakeLists.txt). The program links every library at
once, so such a call would build; this finds it in the built archives.
Usage: check_links.py BUILD_DIR [CODE_DIR]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nivo_layers  # noqa: E402


def symbols(archive):
    """(defined, undefined) external symbols of a static library."""
    listing = subprocess.run(
        ["nm", "-g", "-P", archive], capture_output=True, text=True, check=True
    ).stdout
    defined, undefined = set(), set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):
            defined.add(name)
    return defined, undefined


def find_archive(build_dir, name):
    wanted = "lib%s.a" % name
    for root, _dirs, files in os.walk(build_dir):
        if wanted in files:
            return os.path.join(root, wanted)
    return None


def demangle(names):
    result = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
    return result.stdout.splitlines() if result.returncode == 0 else names


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__)
        return 0
    unknown = [a for a in sys.argv[1:] if a.startswith("-")]
    if unknown:
        print("check_links.py: unknown option %s" % unknown[0], file=sys.stderr)
        return 2
    if len(sys.argv) < 2 or len(sys.argv) > 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir = sys.argv[1]
    code = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "Code")
    layers = nivo_layers.read_layers(code)
    tables = {}
    for name in layers:
        archive = find_archive(build_dir, name)
        if archive is None:
            print("check-links: lib%s.a not built in %s" % (name, build_dir), file=sys.stderr)
            return 1
        tables[name] = symbols(archive)
    status = 0
    for name in layers:
        allowed = nivo_layers.allowed_layers(layers, name)
        missing = set(tables[name][1])
        for other in allowed:
            missing -= tables[other][0]
        for other in layers:
            if other in allowed:
                continue
            used = sorted(missing & tables[other][0])
            if used:
                status = 1
                shown = demangle(used[:5])
                print(
                    "check-links: %s uses %d symbol(s) of %s, which its line in Code/CMakeLists.txt "
                    "does not name: %s" % (name, len(used), other, "; ".join(shown)),
                    file=sys.stderr,
                )
    return status


if __name__ == "__main__":
    sys.exit(main())
