#!/usr/bin/env bash
# Benchmark of DUMPEX on a random file in RAM (/dev/shm): every form in both directions against
# its floor (bench/dumpex_floor: the same reads and writes of the same sizes, no work), /R against
# no /R, DUMPEX against xxd, and peak memory at 1 GiB. Medians of hyperfine runs; not a test.
#   bench/dumpex_bench.sh [build folder]
# Settings by environment: RUNS (7), SIZE_MIB (256), MEMORY_MIB (1024; 0 skips the memory runs),
# DIR (/dev/shm), XXD (1; 0 skips the slow xxd runs). At most about 2.3 GiB are in DIR at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
dumpex=$build/dumpex/DUMPEX
floor=$build/bench/dumpex_floor
runs=${RUNS:-7}
size_mib=${SIZE_MIB:-256}
memory_mib=${MEMORY_MIB:-1024}
with_xxd=${XXD:-1}
dir=${DIR:-/dev/shm}/dumpex_bench.$$
for tool in "$dumpex" "$floor"; do
  [ -x "$tool" ] || { echo "no $tool (build first: ./build.sh)" >&2; exit 2; }
done
for tool in hyperfine xxd /usr/bin/time; do
  command -v $tool >/dev/null || { echo "$tool is needed (./build.sh test installs it)" >&2; exit 2; }
done

# The block sizes of DUMPEX (kBytesPerRead and kTextPerRead in dumpex/convert.h).
dump_read_block=$((64 << 10))
undump_read_block=$((256 << 10))

mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c $((size_mib << 20)) /dev/urandom >in.BIN
input_bytes=$(stat -c %s in.BIN)
echo "DUMPEX $dumpex ($(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs))"
echo "input: ${size_mib} MiB of random bytes in $dir; medians of $runs paired hyperfine runs after a warm-up pair"

# Runs two commands in pairs (A B, A B, ...) after one warm-up pair, so that a change in the
# machine's load falls on both alike, and prints the median seconds of each and the median of
# the pairs' ratios A / B. Before every run the output is removed, so that no run writes its
# temporary file beside the last run's output.
median() {  # of the numbers on standard input, one a line
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
medians() {  # output, command A, command B
  : >pairs.txt
  for r in $(seq 0 "$runs"); do
    hyperfine --style none --runs 1 --prepare "rm -f $1" --export-csv times.csv "$2" "$3" \
      >/dev/null 2>&1
    [ "$r" -eq 0 ] || awk -F, 'NR > 1 { printf "%s ", $4 } END { print "" }' times.csv >>pairs.txt
  done
  awk '{ print $1 }' pairs.txt | median
  awk '{ print $2 }' pairs.txt | median
  awk '{ print $1 / $2 }' pairs.txt | median
}

blocks() { echo $((($1 + $2 - 1) / $2)); }  # bytes, block: the number of blocks
row() {  # label, goal, then the three lines of medians
  printf '%-34s %8.3fs %8.3fs %7.3f %7s\n' "$1" "$3" "$4" "$5" "$2"
}
header() { printf '\n%-34s %9s %9s %7s %7s\n' "$@"; }

header "DUMPEX against its floor" "DUMPEX" "floor" "ratio" "goal"
# label, goal, output name, DUMPEX arguments after the names. The floor writes the dump's size,
# one write for each block read, as DUMPEX does.
dump_row() {
  "$dumpex" in.BIN "$3" $4
  local size write_block
  size=$(stat -c %s "$3")
  write_block=$(blocks "$size" "$(blocks "$input_bytes" $dump_read_block)")
  mapfile -t m < <(medians "$3" "'$dumpex' in.BIN '$3' $4" "'$floor' '$3' $size $write_block")
  row "$1" "$2" "${m[@]}"
  rm -f "$3"
}
# label, goal, dump, DUMPEX arguments after the names, floor option. The floor reads the dump in
# DUMPEX's blocks and writes the bytes, one write for each block read: behind the reading, as
# DUMPEX does (--behind), or at once.
undump_row() {
  local write_block
  write_block=$(blocks "$input_bytes" "$(blocks "$(stat -c %s "$3")" $undump_read_block)")
  mapfile -t m < <(medians out.bin "'$dumpex' '$3' out.bin $4" \
    "'$floor' $5 out.bin $input_bytes $write_block '$3' $undump_read_block")
  row "$1" "$2" "${m[@]}"
  rm -f out.bin
}
dump_row "binary to hex, plain" "1.15" out.hex ""
dump_row "binary to hex, plain /R" "1.15" out.hex "/R"
dump_row "binary to hex, dollar (/I)" "1.15" out.hex "/I"
dump_row "binary to hex, escaped (.HTM)" "1.15" out.HTM ""
dump_row "binary to hex, n = 80" "1.15" out.hex "80"
# The same dump against a floor that also reads the input as DUMPEX does, in its blocks.
"$dumpex" in.BIN out.hex
write_block=$(blocks "$(stat -c %s out.hex)" "$(blocks "$input_bytes" $dump_read_block)")
mapfile -t m < <(medians out.hex "'$dumpex' in.BIN out.hex" \
  "'$floor' out.hex $(stat -c %s out.hex) $write_block in.BIN $dump_read_block")
row "binary to hex, plain (read floor)" "-" "${m[@]}"
rm -f out.hex
"$dumpex" in.BIN dump.hex
"$dumpex" in.BIN rot.hex /R
undump_row "hex to binary" "1.2" dump.hex "" --behind
undump_row "hex to binary /R" "1.2" rot.hex "/R" --behind
undump_row "hex to binary (floor not behind)" "-" dump.hex "" ""

header "/R against no /R" "/R" "no /R" "ratio" "goal"
mapfile -t m < <(medians out.hex "'$dumpex' in.BIN out.hex /R" "'$dumpex' in.BIN out.hex")
row "binary to hex" "1.05" "${m[@]}"
rm -f out.hex
mapfile -t m < <(medians out.bin "'$dumpex' rot.hex out.bin /R" "'$dumpex' dump.hex out.bin")
row "hex to binary" "1.05" "${m[@]}"
rm -f out.bin rot.hex

if [ "$with_xxd" != 0 ]; then
  header "DUMPEX against xxd" "DUMPEX" "xxd" "ratio" "goal"
  mapfile -t m < <(medians out.hex "'$dumpex' in.BIN out.hex" "xxd -p in.BIN >out.hex")
  row "binary to hex (xxd -p)" "0.2" "${m[@]}"
  rm -f out.hex
  mapfile -t m < <(medians out.bin "'$dumpex' dump.hex out.bin" "xxd -r -p dump.hex >out.bin")
  row "hex to binary (xxd -r -p)" "0.1" "${m[@]}"
fi
rm -f in.BIN dump.hex out.hex out.bin

if [ "$memory_mib" -gt 0 ]; then
  # The dumps of 1 GiB do not fit beside it in RAM: they go through a pipe, or to /dev/null by a
  # link whose name chooses the form. Where the output goes does not change what DUMPEX holds.
  head -c $((memory_mib << 20)) /dev/urandom >big.BIN
  ln -s /dev/null null.hex
  ln -s /dev/null null.HTM
  peak() {  # MiB of the largest resident set of the command's first program
    /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1
    awk '{ printf "%.1f MiB", $1 / 1024 }' peak.txt
  }
  undump_peak() {  # arguments after the names
    "$dumpex" big.BIN /dev/stdout $1 | /usr/bin/time -f %M -o peak.txt "$dumpex" /dev/stdin big.bin $1
    awk '{ printf "%.1f MiB", $1 / 1024 }' peak.txt
    cmp -s big.BIN big.bin && echo ", the bytes came back unchanged" ||
      echo ", THE BYTES DID NOT COME BACK"
    rm -f big.bin
  }
  printf '\npeak resident memory at %s MiB input (goal: below 8 MiB)\n' "$memory_mib"
  echo "  binary to hex:    $(peak "$dumpex" big.BIN null.hex)"
  echo "  /R:               $(peak "$dumpex" big.BIN null.hex /R)"
  echo "  escaped form:     $(peak "$dumpex" big.BIN null.HTM)"
  echo "  hex to binary:    $(undump_peak "")"
  echo "  hex to binary /R: $(undump_peak /R)"
fi
