#!/bin/sh
# Runs a Windows test program under Wine: quiet, without the .NET and HTML
# installers, in a prefix kept for the unit tests unless WINEPREFIX is given.
# Windows need a display: without DISPLAY a private Xvfb is started for the run,
# and it and the prefix's Wine processes are ended afterwards.
#
# Runs in one prefix take turns (a lock beside it): the end of one run ends every
# Wine process of the prefix, and would cut another run off halfway, which its
# test runner can take for a pass.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-${HOME:-/tmp}/.wine-xinglu-tail-tests}"
exec 9>"${WINEPREFIX%/}.lock"
flock 9

if [ -n "$DISPLAY" ] || ! command -v Xvfb >/dev/null 2>&1; then
    wine "$@" 9>&-
    exit
fi

tmp=$(mktemp -d)
Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x1024x24 5>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    # -k returns before the server is gone: the next run must not meet it.
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
tries=0
while ! grep -q '[0-9]' "$tmp/display" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 150 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "wine-run.sh: Xvfb did not start" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <"$tmp/display")"
# Wine's own processes outlive the run: they must not hold the lock.
wine "$@" 9>&-
