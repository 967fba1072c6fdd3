#!/usr/bin/env bash
# Fails on an import that runs up the layers. From the top: app (the entry points)
# uses every layer, then forms, slots, store, platform (the window system, the
# desktop's parts and their backends), base (values every layer shares), each using
# only the layers below it; the skin library uses only the text services of
# platform/os. Usage: check-layers.sh [source folder], by default this checkout's src.
set -uo pipefail
src=${1:-"$(dirname "$0")/../src"}
status=0

# Prints the lines of files under $1 that include a header of a folder in $2 (a
# regular expression of folder names), and marks the check failed if there are any.
forbid() {
    local below=$1 above=$2 found
    found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($above)/" \
        --include='*.h' --include='*.cpp' "$src/$below" 2>/dev/null)
    if [[ -n $found ]]; then
        echo "src/$below may not include $above:"
        echo "$found"
        status=1
    fi
}

forbid forms 'app'
forbid slots 'forms|app'
forbid store 'slots|forms|app'
forbid platform 'store|slots|forms|app|skin'
forbid base 'platform|store|slots|forms|app|skin'
forbid skin 'store|slots|forms|app|platform/(win32|x11|fake)'
[[ $status == 0 ]] && echo "the imports run down"
exit $status
