#!/usr/bin/env bash
# Fails when a source includes a library its own library does not stand on, as the dependency
# lists in Code/CMakeLists.txt say (sideways and upwards alike). Usage: check-layers.sh [CODE_DIR]
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/check_layers.py" "$@"
