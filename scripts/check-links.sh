#!/usr/bin/env bash
# Fails when a built library uses a symbol of a library its line in Code/CMakeLists.txt does not
# name. Usage: check-links.sh BUILD_DIR [CODE_DIR]
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/check_links.py" "$@"
