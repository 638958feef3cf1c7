#!/usr/bin/env bash
# Sets everything up, builds, and runs Nivostat on the default per-user profile with the
# offline simulated station as every place's decoder, so a new machine shows the whole program
# working. Extra arguments go to nivostat (for example --headless or --profile DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
# The simulated station needs no network; the addresses stay those of the default places.
args=(--set "Location1decoderName=Simulated station" --set "Location2decoderName=Simulated station"
      --set "Location3decoderName=Simulated station" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " ${args[*]} " != *" --headless "* ]]; then
    echo "No display found: running headless (stop with Ctrl-C)."
    args=(--headless "${args[@]}")
fi
exec build/release/nivostat "${args[@]}"
