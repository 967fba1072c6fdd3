#!/bin/sh
# Remakes the README's screenshots (docs/screenshots/) of the four windows on both
# desktops: the Linux program under Xvfb + openbox, the Windows program under Wine.
#
#   scripts/screenshots.sh [LINUX_BUILD [WINDOWS_BUILD]]   (build/linux, build/windows)
#
# Needs both builds (scripts/test.sh makes them) and the test packages
# (scripts/install-deps.sh test).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-$root/build/linux}
windows=${2:-$root/build/windows}
exec python3 "$root/tests/e2e/screenshots.py" --linux-app "$linux/app" \
    --windows-app "$windows/app" --out "$root/docs/screenshots"
