#!/bin/sh
# Runs a Windows program of the Windows build under wine, for the build (the tools it runs, the
# tests' discovery) and for CTest:  wine_run.sh DEFAULT_PREFIX program.exe [argument...]
# The wine prefix is WINEPREFIX where the caller set one (a test run's own), else DEFAULT_PREFIX
# (the build's). Wine's log is silenced, and a new prefix is made without wine's .NET and HTML
# engines, which a console program never needs and whose installers would be asked for.
set -eu
default_prefix=$1
shift
: "${WINEPREFIX:=$default_prefix}"
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
