#!/usr/bin/env bash
# Fails when a built library uses a symbol of a library its line in Code/CMakeLists.txt does not
# name. Usage: check-links.sh BUILD_DIR [CODE_DIR]
set -euo pipefail
case "${1:-}" in
    -h | --help)
        sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"
        exit 0
        ;;
esac
case "${1:-}" in
    -*)
        echo "$(basename "$0"): unknown option $1" >&2
        exit 2
        ;;
esac
exec /usr/bin/python3 "$(dirname "$0")/check_links.py" "$@"
