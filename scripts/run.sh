#!/usr/bin/env bash
# Sets everything up, builds, and runs Nivostat on the default per-user profile with the
# offline simulated station as every place's decoder, so a new machine shows the whole program
# working. Extra arguments go to nivostat (for example --headless or --profile DIR).
set -euo pipefail
case "${1:-}" in
    -h | --help)
        sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"
        exit 0
        ;;
esac
# Nothing is installed or built for options nivostat would refuse (those before a command).
expect_value=0
for argument in "$@"; do
    if [ "$expect_value" = 1 ]; then
        expect_value=0
        continue
    fi
    case "$argument" in
        --headless | --verbose | --version) ;;
        --profile | --resources | --cycles | --clock | --set) expect_value=1 ;;
        --profile=* | --resources=* | --cycles=* | --clock=* | --set=*) ;;
        -*)
            echo "$(basename "$0"): unknown option $argument" >&2
            exit 2
            ;;
        *) break ;;
    esac
done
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
