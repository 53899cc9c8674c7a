#!/bin/sh
# The tour in a real terminal: tmux at 80x25 runs ordtour over a shell line of the user's,
# the test walks all twenty screens with send-keys, checks a text of each, then both ways out
# (the final key after screen 20, and Esc at a page break): the user's screen is back and the
# exit code is 0.
#   tour_tmux_test.sh PATH-TO-ORDTOUR
set -eu
ordtour=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

# Each tmux server on a socket in this run's own folder, which no other test can reach.
work=$(mktemp -d)
sessions=0
socket=$work/tmux-$sessions
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

in_tmux() { tmux -S "$socket" -f /dev/null "$@"; }
fail() { echo "FAIL: $*"; echo "--- the terminal shows:"; in_tmux capture-pane -p || true; exit 1; }

# Starts the tour in a fresh 80x25 session on a server of its own (a new server on the socket
# of one that is still shutting down could fail); the shell's line stands for the user's screen.
start_tour() {
  in_tmux kill-server 2>/dev/null || true
  sessions=$((sessions + 1))
  socket=$work/tmux-$sessions
  rm -f "$work/exit"
  in_tmux new-session -d -x 80 -y 25 \
    "printf 'the user screen before the tour\n'; env -u SCRN -u VEC '$ordtour'; echo \$? > '$work/exit'; sleep 600"
}

# Waits up to 10 seconds for a text to show.
expect_text() {
  tries=0
  until in_tmux capture-pane -p | grep -qF -- "$1"; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || fail "\"$1\" never showed ($2)"
    sleep 0.05
  done
}

# Waits for the tour to end; then its exit code must be 0 and the user's screen back.
expect_end() {
  tries=0
  until [ -s "$work/exit" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || fail "the tour did not end ($1)"
    sleep 0.05
  done
  [ "$(cat "$work/exit")" = 0 ] || fail "exit code $(cat "$work/exit") ($1)"
  expect_text "the user screen before the tour" "$1"
  [ "$(in_tmux display -p '#{alternate_on}')" = 0 ] || fail "still on the alternate screen ($1)"
  [ "$(in_tmux display -p '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden ($1)"
}

# A text of each screen 2-20, as the terminal shows it (texture and dots included).
screen_texts() {
  cat <<'EOF'
THE▒OPTIONS▒ARE:
AS▒FOLLOWS:
YEAR▒MONTH▒DAY▒HOUR▒MIN▒SEC▒NAME
5          5             22 33 11  4      4
NUMBERING▒FIELDS▒IS▒SIMPLE:
SOFTWARE▒CURSOR
KEY SUMMARY
BEGIN-END▒MARKERS
SEVERAL SORT PARAMETERS WILL
MAKE SURE THAT CapsLock IS OFF.
IF YOU PRESS Esc, WATCH OUT!
ORD filename.ext outfile.ext /Stempfile.cfg
STR..>> STRIP TRAILING ENABLED
It is NOT recommended that you attempt to circumvent this!
BATCH FILES THAT CALL ORD
PRINCIPLES OF TEMPLATE CREATION...
SORT TEMPLATE EDITING PROCEDURE:
SHOWS 7 COPY FIELDS
 PRESS ANY KEY  ╔╦╦
EOF
}

# The whole tour, one key a screen, and the final key.
start_tour
expect_text "AN INTRODUCTION TO THE Varnix PROGRAM" "the title"
expect_text "Esc WHENEVER YOU WISH TO EXIT." "screen 1"
screen=2
screen_texts > "$work/texts"
while IFS= read -r text; do
  in_tmux send-keys Space
  expect_text "$text" "screen $screen"
  screen=$((screen + 1))
done < "$work/texts"
expect_text "TO RETURN TO DOS" "screen 20"
in_tmux send-keys Enter
expect_end "after the final key"

# Esc at page break 3 leaves at once.
start_tour
expect_text "Esc WHENEVER YOU WISH TO EXIT." "screen 1"
in_tmux send-keys Space
expect_text "THE▒OPTIONS▒ARE:" "screen 2"
in_tmux send-keys Space
expect_text "AS▒FOLLOWS:" "screen 3"
in_tmux send-keys Escape
expect_end "Esc at page break 3"

echo "the tour walked all twenty screens in tmux; both ways out gave exit code 0"
