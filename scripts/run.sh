#!/usr/bin/env bash
# Sets everything up, builds, and runs Nivostat on the default per-user profile with the
# offline simulated station, so a new machine shows the whole program working. Extra arguments
# go to nivostat (for example --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " ${args[*]} " != *" --headless "* ]]; then
    echo "No display found: running headless (stop with Ctrl-C)."
    args=(--headless "${args[@]}")
fi
exec build/release/nivostat "${args[@]}"
