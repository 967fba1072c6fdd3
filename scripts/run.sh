#!/usr/bin/env bash
# Builds the Linux program and runs it. Without a display it shows the program
# working under a private virtual display instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build/linux -G Ninja >/dev/null
cmake --build build/linux -j "$(nproc)"
status=0
if [ -n "${DISPLAY:-}" ]; then
    build/linux/app/xinglu-tail || status=$?
    # 2: no X display could be reached.
    [ "$status" = 2 ] || exit "$status"
fi
echo "No X display is available: showing the program under a private virtual display."
bash scripts/install-deps.sh demo
exec bash scripts/demo.sh build/linux
