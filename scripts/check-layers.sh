#!/usr/bin/env bash
# Fails when a source includes a layer above its own. The ground (base/, settings/, platform/)
# includes only the ground; a subsystem (datastore/, sources/, notify/ ...) never includes core/
# or a ui/ folder; only ui/ folders (and main.cpp) include ui/ folders. Usage: check-layers.sh [CODE_DIR]
set -euo pipefail
code="${1:-$(dirname "$0")/../Code}"
cd "$code"
status=0
report() {
    echo "check-layers: $1 includes \"$2\" ($3)" >&2
    status=1
}
while IFS= read -r -d '' file; do
    file="${file#./}"
    folder="${file%%/*}"
    in_ui=0
    # main.cpp is the program itself, above the window library.
    [[ "/$file" == */ui/* || "$file" == core/main.cpp ]] && in_ui=1
    while IFS= read -r included; do
        # A bare name is a file beside the includer: same folder, same layer.
        [[ "$included" != */* ]] && continue
        target="${included%%/*}"
        target_ui=0
        [[ "/$included" == */ui/* ]] && target_ui=1
        if [[ $target_ui -eq 1 && $in_ui -eq 0 ]]; then
            report "$file" "$included" "only window code includes a ui/ folder"
            continue
        fi
        case "$folder" in
        base | settings | platform)
            case "$target" in
            base | settings | platform) ;;
            *) report "$file" "$included" "the ground layer knows no subsystem" ;;
            esac
            ;;
        core) ;;
        *)
            [[ "$target" == core ]] &&
                report "$file" "$included" "a subsystem never reaches up into the application"
            ;;
        esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
exit $status
