#!/bin/sh
# Runs every benchmark and prints their figures; bench/README.md's tables come
# from this output.
#   bench/run-all.sh <linux build folder> [<windows build folder>]
# A Windows build adds the figures of the Windows program under Wine.
set -u
here=$(dirname "$0")
linux=${1:?usage: bench/run-all.sh <linux build> [<windows build>]}
windows=${2:-}
status=0
# The program's tables, which the Python benchmarks read (tests/e2e/app_defs.py).
export TAIL_APP_TABLES="${TAIL_APP_TABLES:-$linux/tests/app_tables.json}"

run() {
    echo "== $*"
    "$@" || status=1
    echo
}

run python3 "$here/run-linux.py" "$linux"
run python3 "$here/idle-linux.py" "$linux"
run python3 "$here/idle-linux.py" "$linux" --window
run "$linux/bench/timer_grid"
run python3 "$here/keys-linux.py" "$linux"
# As root only (a chroot and namespaces); says so and goes on otherwise.
run python3 "$here/keys-wayland.py" "$linux"
run python3 "$here/long-text.py" "$linux"
run "$linux/bench/tail_files_bench"
run "$linux/bench/text_box_bench"
if [ -n "$windows" ]; then
    run python3 "$here/run-windows.py" "$windows"
    run python3 "$here/idle-windows.py" "$windows"
    run python3 "$here/idle-windows.py" "$windows" --window
    run python3 "$here/keys-windows.py" "$windows"
    run sh "$here/../cmake/wine-run.sh" "$windows/bench/tail_files_bench.exe"
    run sh "$here/../cmake/wine-run.sh" "$windows/bench/picture_bench.exe"
    run python3 "$here/long-text.py" "$windows" --holder "$linux/tests/targets/clipboard-holder"
fi
exit $status
