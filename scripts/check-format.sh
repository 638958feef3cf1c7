#!/usr/bin/env bash
# Fails when a C or C++ source is not formatted as .clang-format says.
set -euo pipefail
case "${1:-}" in
    -h | --help)
        sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"
        exit 0
        ;;
esac
if [ $# -gt 0 ]; then
    echo "$(basename "$0"): unknown argument $1 (it takes none; --help tells what it does)" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' | grep -v '^build')
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
