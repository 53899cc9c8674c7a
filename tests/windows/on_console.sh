#!/bin/sh
# Runs a Windows program under wine on a pty of its own (script), since wine gives a program a
# console only on a terminal; what it wrote to its console follows, without the terminal's
# control sequences, and the exit code is the program's. The wine prefix is the caller's
# (WINEPREFIX, the test command's, whose server it keeps) or one of this run's own, removed with
# its server at the end.
#   on_console.sh PROGRAM.exe [argument...]
set -eu
command -v wine >/dev/null 2>&1 || { echo "wine is not installed"; exit 1; }
command -v script >/dev/null 2>&1 || { echo "script (bsdutils) is not installed"; exit 1; }
run=$(mktemp -d)
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$run/wine
  trap 'WINEPREFIX="$run/wine" wineserver -k 2>/dev/null || true; rm -rf "$run"' EXIT
else
  trap 'rm -rf "$run"' EXIT
fi
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
command=wine
for argument in "$@"; do
  command="$command '$argument'"
done
status=0
script -qec "stty cols 120 rows 40; exec $command" "$run/typescript" >/dev/null 2>&1 </dev/null ||
  status=$?
# The console's moves to the right stand for blanks; script's own lines go.
perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e[()][0-9A-Za-z]//g;
  s/\r$//; $_ = "" if /^Script (started|done) on /' "$run/typescript"
exit $status
