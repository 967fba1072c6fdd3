#!/usr/bin/env bash
# Fails on an import that runs up the layers: the desktop backends (src/platform)
# include nothing of the program's rules (forms, slots, store), and the shared values
# (src/base) nothing of the program at all. The entry points (src/app) may use every
# layer. Usage: check-layers.sh [source folder], by default this checkout's src.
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

forbid platform 'forms|slots|store|app'
forbid base 'platform|forms|slots|store|app|skin'
[[ $status == 0 ]] && echo "the imports run down"
exit $status
