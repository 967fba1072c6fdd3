#!/bin/sh
# Runs a Windows test program under Wine: quiet, without the .NET and HTML
# installers, in a prefix kept for the unit tests unless WINEPREFIX is given.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:-${HOME:-/tmp}/.wine-xinglu-tail-tests}"
exec wine "$@"
