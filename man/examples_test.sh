#!/usr/bin/env bash
# Runs the worked examples of a manual page as the transcript they are: in each .EX block, a
# line "$ command" is run (in a scratch folder, with the program's folder first in PATH) and
# the lines after it, up to the next command, are what it must print (CR LF read as LF).
#   examples_test.sh PAGE PROGRAM
# For DUMPEX(1) the page's input files are made first: prog.BIN holds the seven bytes
# 4D 5A 90 00 0D 0A 41 and rot.BIN the bytes 81 81 81; the rotated dump the page describes
# in words is checked after the transcript.
set -euo pipefail
page=$(realpath "$1")
program_dir=$(dirname "$(realpath "$2")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\x4d\x5a\x90\x00\x0d\x0a\x41' >"$work/prog.BIN"
printf '\x81\x81\x81' >"$work/rot.BIN"
failures=0
commands=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command=""
expected=""
check() {
  [ -n "$command" ] || return 0
  commands=$((commands + 1))
  local actual
  actual=$(cd "$work" && PATH="$program_dir:$PATH" sh -c "$command" 2>&1 | tr -d '\r') ||
    fail "\"$command\" failed"
  if [ "$actual" != "$expected" ]; then
    fail "\"$command\" printed:"
    printf '%s\n' "$actual" "--- the page says:" "$expected"
  fi
  command=""
  expected=""
}

in_example=0
while IFS= read -r line; do
  case $line in
    .EX) in_example=1; continue ;;
    .EE) check; in_example=0; continue ;;
  esac
  [ "$in_example" = 1 ] || continue
  line=${line//\\e/\\}
  case $line in
    '$ '*) check; command=${line#\$ } ;;
    *) expected=${expected:+$expected$'\n'}$line ;;
  esac
done <"$page"
[ "$commands" -gt 0 ] || fail "no example commands found in $page"

if [ -f "$work/rot.hex" ]; then
  [ "$(tr -d '\r' <"$work/rot.hex")" = "81 03 06" ] || fail "rot.hex holds $(cat "$work/rot.hex")"
  cmp -s "$work/rot.BIN" "$work/rot.out" || fail "rot.out is not the bytes 81 81 81"
fi

[ "$failures" = 0 ] && echo "$commands example commands of $(basename "$page") gave what the page shows"
[ "$failures" = 0 ]
