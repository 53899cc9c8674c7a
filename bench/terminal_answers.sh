#!/usr/bin/env bash
# How long terminals take to answer the start-up queries of the terminal back end (the kitty
# keyboard query, the terminal type query, then the device attributes query), on a local pty:
# by hand, never a test.
#   bench/terminal_answers.sh [tries]     measures tmux, GNU screen, xterm and rxvt-unicode
#                                         (the last two on an Xvfb display of their own)
#   bench/terminal_answers.sh --here N OUT  measures the terminal it runs in, N tries, into OUT
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--here" ]; then
  tries=$2 out=$3
  saved=$(stty -g)
  stty raw -echo
  times=()
  for ((i = 0; i < tries; i++)); do
    start=$EPOCHREALTIME
    printf '\033[?u\033[>c\033[c'
    # The terminal type answer and then the device attributes answer end in 'c'; a kitty answer
    # (ending in 'u') comes before them.
    if ! IFS= read -r -s -d c -t 2 answer || ! IFS= read -r -s -d c -t 2 answer; then
      times+=("none")
      continue
    fi
    end=$EPOCHREALTIME
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) * 1000 }')")
  done
  stty "$saved"
  printf '%s\n' "${times[@]}" >"$out"
  exit 0
fi

tries=${1:-50}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

me=$(realpath "$0")
# Prints "name: median max (ms)" from the file of one terminal's times.
report() {
  local name=$1 file=$2
  if [ ! -s "$file" ]; then
    echo "$name: no result"
    return
  fi
  if grep -q none "$file"; then
    echo "$name: $(grep -c none "$file") of $(wc -l <"$file") queries unanswered"
  fi
  grep -v none "$file" | sort -n | awk -v name="$name" '
    { v[NR] = $1 }
    END { if (NR) printf "%s: median %.2f ms, max %.2f ms over %d queries\n", name, v[int((NR + 1) / 2)], v[NR], NR }'
}
# Waits (up to 20 s) until the file has a line for every try.
await() {
  for _ in $(seq 200); do
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$tries" ] && return 0
    sleep 0.1
  done
}

if command -v tmux >/dev/null; then
  socket=$work/tmux.sock
  tmux -S "$socket" new-session -d -x 80 -y 25 "$me --here $tries $work/tmux.txt"
  await "$work/tmux.txt"
  tmux -S "$socket" kill-server 2>/dev/null || true
  report tmux "$work/tmux.txt"
fi
if command -v screen >/dev/null; then
  screen -D -m -S "answers$$" "$me" --here "$tries" "$work/screen.txt" &
  pids+=($!)
  await "$work/screen.txt"
  report "GNU screen" "$work/screen.txt"
fi
if command -v Xvfb >/dev/null; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  display=""
  for _ in $(seq 100); do
    read -r -t 0.1 -u "$fd" display && break
  done
  if [ -n "$display" ]; then
    for terminal in xterm urxvt; do
      command -v "$terminal" >/dev/null || continue
      DISPLAY=:$display "$terminal" -e "$me" --here "$tries" "$work/$terminal.txt" &
      pids+=($!)
      await "$work/$terminal.txt"
      report "$terminal" "$work/$terminal.txt"
    done
  else
    echo "Xvfb gave no display: xterm and rxvt-unicode not measured"
  fi
fi
