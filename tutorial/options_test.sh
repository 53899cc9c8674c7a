#!/bin/sh
# ordtour's command line, run with no terminal at all (standard input from /dev/null, output to
# files): --help and --version answer and exit 0, a wrong argument gives the usage on standard
# error and exit code 2, and no arguments still refuses to start without a terminal, pointing
# to --text (text_tour_test.sh runs that).
#   options_test.sh PATH-TO-ORDTOUR VERSION
set -eu
ordtour=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: runs ordtour with no terminal; sets code, and leaves out and err in $work.
run() {
  code=0
  "$ordtour" "$@" </dev/null >"$work/out" 2>"$work/err" || code=$?
}

for help in --help -h "--help --version" "--text --help" "-h --bogus-is-still-wrong"; do
  # shellcheck disable=SC2086 # the row is a list of arguments
  run $help
  case $help in
    *bogus*)
      [ "$code" = 2 ] || fail "$help: exit code $code, not 2"
      continue
      ;;
  esac
  [ "$code" = 0 ] || fail "$help: exit code $code"
  [ ! -s "$work/err" ] || fail "$help: wrote to standard error: $(cat "$work/err")"
  head -n 1 "$work/out" | grep -q '^Usage: ordtour' || fail "$help: no usage line first"
  for text in Esc Ctrl-C --text SCRN VEC NO_COLOR TAVO.065 "Exit status" "  2 " "  130 " \
    "ordtour(1)"; do
    grep -qF -- "$text" "$work/out" || fail "$help: the usage does not mention \"$text\""
  done
done

for option in --version -V "--version --help" "-t --version"; do
  # shellcheck disable=SC2086
  run $option
  [ "$code" = 0 ] || fail "$option: exit code $code"
  [ "$(cat "$work/out")" = "ordtour $version" ] || fail "$option: printed \"$(cat "$work/out")\""
  [ ! -s "$work/err" ] || fail "$option: wrote to standard error"
done

for wrong in --bogus -x - -- foo "--version extra" --Help --help=x --text=yes "-t extra"; do
  # shellcheck disable=SC2086
  run $wrong
  [ "$code" = 2 ] || fail "$wrong: exit code $code, not 2"
  [ ! -s "$work/out" ] || fail "$wrong: wrote to standard output"
  head -n 1 "$work/err" | grep -q '^ordtour: .* "' || fail "$wrong: no first line naming it"
  grep -q '^Usage: ordtour' "$work/err" || fail "$wrong: no usage on standard error"
done

# An answer that cannot be written is not a success.
if [ -w /dev/full ]; then
  code=0
  "$ordtour" --help </dev/null >/dev/full 2>"$work/err" || code=$?
  [ "$code" != 0 ] || fail "--help into a full device: exit code 0"
fi

# No arguments: the tour itself, which needs a terminal (exit code 1, one line why).
run
[ "$code" = 1 ] || fail "no arguments, no terminal: exit code $code, not 1"
[ "$(wc -l <"$work/err")" = 1 ] || fail "no arguments, no terminal: $(cat "$work/err")"
grep -qF -- "--text" "$work/err" || fail "no arguments, no terminal: no word of --text"
[ ! -s "$work/out" ] || fail "no arguments, no terminal: wrote to standard output"

[ "$failures" = 0 ] && echo "all command line checks passed"
[ "$failures" = 0 ]
