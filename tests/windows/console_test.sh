#!/bin/sh
# The console back end end to end: console_driver under wine on a pty of its own (wine gives a
# program a console only on a terminal), in a window of 80x25, in a larger one and in a smaller
# one. The run has a wine prefix of its own, whose server is ended at the end.
#   console_test.sh DRIVER ORDTOUR PROBE GOLDEN-DIR KEY-SUMMARY
# ORDTOUR must have TAVO.065 beside it: the tour runs in a folder of its own and finds it there.
set -eu
driver=$1
ordtour=$2
probe=$3
goldens=$4
key_summary=$5
command -v wine >/dev/null 2>&1 || { echo "wine is not installed"; exit 1; }
command -v script >/dev/null 2>&1 || { echo "script (bsdutils) is not installed"; exit 1; }

run=$(mktemp -d)
WINEPREFIX=$run/wine
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
trap 'wineserver -k 2>/dev/null || true; rm -rf "$run"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -p 2>/dev/null || true  # one server for the whole run, kept: each program starts at once

mkdir "$run/work"
windows() { winepath -w "$1"; }
arguments="--ordtour='$(windows "$ordtour")' --probe='$(windows "$probe")'"
arguments="$arguments --goldens='$(windows "$goldens")' --key-summary='$(windows "$key_summary")'"
arguments="$arguments --work='$(windows "$run/work")' --log='$(windows "$run/log")'"

# The pty's input: a pipe that stays open and says nothing. At the end of its input (/dev/null)
# script sends the pty a byte that reaches the console as a key (Ctrl-Shift-2).
mkfifo "$run/quiet"
exec 9<>"$run/quiet"

failures=0
# on_pty COLUMNS ROWS [GTEST-FILTER]: the driver on a pty of that size; its report follows.
on_pty() {
  filter=${3:+--gtest_filter=$3}
  echo "=== a window of $1 x $2"
  status=0
  script -qec "stty cols $1 rows $2; exec wine '$driver' $arguments $filter" /dev/null \
    >/dev/null 2>&1 <&9 || status=$?
  cat "$run/log" 2>/dev/null || echo "the driver wrote no report"
  rm -f "$run/log"
  [ "$status" = 0 ] || { echo "FAIL: exit status $status in a window of $1 x $2"; failures=$((failures + 1)); }
}

on_pty 80 25
on_pty 100 30
on_pty 70 20 'SmallWindowTest.*'
[ "$failures" = 0 ]
