#!/bin/sh
# Shows the program at work on a private virtual display (no desktop needed):
# Xvfb + openbox + trayer, a copy of the program's folder with a sample tail in
# slot 1, the program and a text window; F8 is pressed in the text window, what
# arrived is printed and a screenshot saved. Everything started is ended again.
#
#   scripts/demo.sh [BUILD_DIR [SCREENSHOT.png]]     (BUILD_DIR: build/linux)
#
# Needs a built BUILD_DIR (the program and tests/targets/tail-target) and the
# packages xvfb, openbox, trayer, xdotool, xclip, x11-utils, imagemagick, python3.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
app=$build/app
target=$build/tests/targets/tail-target

for file in "$app/xinglu-tail" "$target"; do
    if [ ! -x "$file" ]; then
        echo "demo: $file is missing; build first:" >&2
        echo "  cmake -S . -B build/linux -G Ninja && cmake --build build/linux" >&2
        exit 1
    fi
done
for tool in Xvfb openbox trayer xdotool xclip xprop xwininfo import python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "demo: $tool is not installed (packages: xvfb openbox trayer xdotool" \
            "xclip x11-utils imagemagick python3)" >&2
        exit 1
    fi
done

set -- --app "$app" --target "$target" ${2:+--screenshot "$2"}
exec python3 "$root/tests/e2e/demo.py" "$@"
