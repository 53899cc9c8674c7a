#!/bin/sh
# The tour as plain text (ordtour --text) through pipes, with no terminal anywhere: a session
# of its own with no controlling terminal, no TERM, standard input and output pipes. Every key
# wait writes the text of its screen's golden image (print_screen_text, the text the web page's
# screen reader region gets too), then the prompt line; a line of input goes on, q or Esc
# leaves, and so does the end of input, each with exit code 0 and nothing on standard error.
#   text_tour_test.sh PATH-TO-ORDTOUR PATH-TO-PRINT_SCREEN_TEXT GOLDEN-DIR KEY-SUMMARY
set -eu
ordtour=$1
screen_text=$2
goldens=$3
key_summary=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run INPUT [VARIABLE=VALUE...]: ordtour --text with the output of the command INPUT on its
# standard input, in the environment given; sets code, and leaves out and err in $work.
run() {
  input=$1
  shift
  {
    if eval "$input" | env -u TERM -u NO_COLOR -u SCRN -u VEC "$@" \
      setsid -w "$ordtour" --text 2>"$work/err"; then
      echo 0 >"$work/code"
    else
      echo $? >"$work/code"
    fi
  } | cat >"$work/out"
  code=$(cat "$work/code")
}

# The text the key waits of screens 1 to $1 should write, with the prompt line $prompt.
expected() {
  screen=1
  while [ "$screen" -le "$1" ]; do
    image=$goldens/$(printf 'screen%02d.img' "$screen")
    [ "$screen" != 8 ] || image=$key_summary  # the key summary, loaded from TAVO.065
    text=$("$screen_text" "$image")
    if [ -n "$text" ]; then printf '%s\n' "$text"; fi
    printf '%s\n' "$prompt"
    screen=$((screen + 1))
  done
}

# check WHAT SCREENS: the run ended well after the key waits of screens 1 to SCREENS.
check() {
  [ "$code" = 0 ] || fail "$1: exit code $code"
  [ ! -s "$work/err" ] || fail "$1: wrote to standard error: $(cat "$work/err")"
  expected "$2" >"$work/expected"
  if ! cmp -s "$work/out" "$work/expected"; then
    fail "$1: not the text of screens 1 to $2:"
    diff "$work/expected" "$work/out" | head -n 8
  fi
}

# No input at all: the first screen and the prompt, then the end. Its last line is the prompt.
run 'true'
prompt=$(tail -n 1 "$work/out")
case $prompt in
  *Enter*q*) ;;
  *) fail "the prompt \"$prompt\" names neither Enter nor q" ;;
esac
check "the end of input at once" 1

# The whole tour, an empty line for every key, whatever TERM and NO_COLOR say.
for environment in "" "TERM=dumb" "NO_COLOR=1 TERM=xterm-256color"; do
  # shellcheck disable=SC2086 # the row is a list of assignments
  run "yes ''" $environment
  check "the whole tour${environment:+ with $environment}" 20
done

# One row a case: the input, what it stands for, and the last screen shown.
while IFS='|' read -r input name screens; do
  run "printf '$input'"
  check "$name" "$screens"
done <<'CASES'
\n\n\n|the end of input at screen 4|4
next\n\nq\n|any text goes on, q leaves at screen 3|3
\n \033 \n|a line with Esc leaves at screen 2|2
\n Q \r\n|Q among blanks and a CRLF ending leaves|2
\nquit\nq|a word is no q; a last q without its newline leaves|3
CASES

[ "$failures" = 0 ] && echo "all plain-text tour checks passed"
[ "$failures" = 0 ]
