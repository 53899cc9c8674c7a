#!/usr/bin/env bash
# Benchmark of DUMPEX's output on a disk and in RAM: a new name against a plain write of the same
# bytes, and an existing output replaced against a durable replace (the bytes written to a
# temporary file, fsync, rename), both directions. The floors are public tools doing the
# conversion's I/O and no work: cat reads the input, dd writes the output's bytes (from a file of
# them made first). Medians of paired hyperfine runs, with the page cache's dirty data written out
# (sync) before every run; not a test.
#   bench/dumpex_disk_bench.sh [build folder]
# Settings by environment: RUNS (7), SIZE_MIB (128), DISK (/var/tmp), RAM (/dev/shm; empty skips
# it). About 5.3 times SIZE_MIB are in each folder at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dumpex=$build/dumpex/DUMPEX
runs=${RUNS:-7}
size_mib=${SIZE_MIB:-128}
[ -x "$dumpex" ] || { echo "no $dumpex (build first: ./build.sh)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (./build.sh test installs it)" >&2; exit 2; }

median() {  # of the numbers on standard input, one a line
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Runs two commands in pairs (A B, A B, ...) after one warm-up pair, the preparation before each
# run, and prints the median seconds of each and the median of the pairs' ratios A / B.
medians() {  # preparation, command A, command B
  : >pairs.txt
  for r in $(seq 0 "$runs"); do
    hyperfine --style none --runs 1 --prepare "$1" --export-csv times.csv "$2" "$3" >/dev/null 2>&1
    [ "$r" -eq 0 ] || awk -F, 'NR > 1 { printf "%s ", $4 } END { print "" }' times.csv >>pairs.txt
  done
  awk '{ print $1 }' pairs.txt | median
  awk '{ print $2 }' pairs.txt | median
  awk '{ print $1 / $2 }' pairs.txt | median
}
row() {  # label, goal, then the three lines of medians
  printf '%-40s %8.3fs %8.3fs %7.3f %7s\n' "$1" "$3" "$4" "$5" "$2"
}

bench_in() {  # folder
  local dir=$1/dumpex_disk_bench.$$
  mkdir -p "$dir"
  (
    trap 'rm -rf "$dir"' EXIT
    cd "$dir"
    head -c $((size_mib << 20)) /dev/urandom >in.BIN
    "$dumpex" in.BIN ref.hex
    sync
    printf '\n%s (%s): %s MiB of random bytes, %s MB of dump; medians of %s pairs\n' "$1" \
      "$(df --output=source "$1" | tail -1)" "$size_mib" "$(($(stat -c %s ref.hex) / 1000000))" "$runs"
    printf '%-40s %9s %9s %7s %7s\n' "" "DUMPEX" "floor" "ratio" "goal"
    local dd="dd bs=1M status=none"
    local dump="cat in.BIN >/dev/null && $dd if=ref.hex"  # the I/O of a dump, and of a read back
    local undump="cat ref.hex >/dev/null && $dd if=in.BIN"
    mapfile -t m < <(medians "rm -f out.hex; sync" "'$dumpex' in.BIN out.hex" \
      "$dump of=out.hex")
    row "binary to hex, new name / plain write" 1.1 "${m[@]}"
    mapfile -t m < <(medians "rm -f out.bin; sync" "'$dumpex' ref.hex out.bin" \
      "$undump of=out.bin")
    row "hex to binary, new name / plain write" 1.1 "${m[@]}"
    mapfile -t m < <(medians "rm -f .t; echo old >out.hex; sync" "'$dumpex' in.BIN out.hex" \
      "$dump of=.t conv=fsync && mv .t out.hex")
    row "binary to hex, replaced / durable" 1.1 "${m[@]}"
    mapfile -t m < <(medians "rm -f .t; echo old >out.bin; sync" "'$dumpex' ref.hex out.bin" \
      "$undump of=.t conv=fsync && mv .t out.bin")
    row "hex to binary, replaced / durable" 1.1 "${m[@]}"
  )
}

echo "DUMPEX $dumpex"
bench_in "${DISK:-/var/tmp}"
[ -z "${RAM-/dev/shm}" ] || bench_in "${RAM-/dev/shm}"
