#!/usr/bin/env bash
# Benchmark of DUMPEX against xxd and cat on a random file in RAM (/dev/shm): each direction,
# the /R, dollar and escaped forms, medians of several runs, the ratios, and peak memory.
#   bench/dumpex_bench.sh [path/to/DUMPEX]
# Settings by environment: RUNS (5), SIZE_MIB (256), MEMORY_MIB (1024; 0 skips the memory runs),
# DIR (/dev/shm). Uses hyperfine when present (installing it when run as root), plain timing else.
set -euo pipefail
cd "$(dirname "$0")/.."
dumpex=$(realpath "${1:-build/dumpex/DUMPEX}")
runs=${RUNS:-5}
size_mib=${SIZE_MIB:-256}
memory_mib=${MEMORY_MIB:-1024}
dir=${DIR:-/dev/shm}/dumpex_bench.$$
[ -x "$dumpex" ] || { echo "no DUMPEX at $dumpex (build it first: ./build.sh)" >&2; exit 2; }
command -v xxd >/dev/null || { echo "xxd is needed (apt-get install xxd)" >&2; exit 2; }
if ! command -v hyperfine >/dev/null && [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends hyperfine </dev/null >/dev/null 2>&1 || true
fi

mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c $((size_mib << 20)) /dev/urandom >in.BIN
"$dumpex" in.BIN dump.hex
"$dumpex" in.BIN rot.hex /R
echo "DUMPEX $dumpex; input ${size_mib} MiB of random bytes in $dir; dump $(stat -c %s dump.hex) bytes"
echo "$runs runs each, $(command -v hyperfine >/dev/null && echo hyperfine || echo plain timing)"

# Median wall seconds of a shell command over the runs (after one warm-up run).
median_of() {
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs "$runs" --export-csv times.csv "$1" >/dev/null 2>&1
    awk -F, 'NR == 2 { printf "%.3f", $4 }' times.csv
  else
    bash -c "$1" >/dev/null 2>&1
    for _ in $(seq "$runs"); do
      local start end
      start=$(date +%s%N)
      bash -c "$1" >/dev/null 2>&1
      end=$(date +%s%N)
      echo $(((end - start) / 1000000))
    done | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", ((NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'
  fi
}

# Peak resident memory in MiB of one run of a shell command.
peak_of() {
  /usr/bin/time -f %M -o peak.txt bash -c "exec $1" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 / 1024 }' peak.txt
}

row() {  # label, command, baseline label, baseline command
  local a b
  a=$(median_of "$2")
  b=$(median_of "$4")
  printf '%-30s %8ss   %-30s %8ss   %6s\n' "$1" "$a" "$3" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')"
}

printf '\n%-30s %9s   %-30s %9s   %6s\n' "command" "median" "baseline" "median" "ratio"
row "DUMPEX in.BIN out.hex" "'$dumpex' in.BIN out.hex" "xxd -p" "xxd -p in.BIN >xxd.hex"
row "DUMPEX dump.hex out.bin" "'$dumpex' dump.hex out.bin" "xxd -r -p" "xxd -r -p dump.hex >xxd.bin"
row "DUMPEX in.BIN out.hex" "'$dumpex' in.BIN out.hex" "cat of the dump's size" "cat dump.hex >copy"
row "DUMPEX dump.hex out.bin" "'$dumpex' dump.hex out.bin" "cat of the bytes' size" "cat in.BIN >copy"
row "DUMPEX dump.hex out.bin" "'$dumpex' dump.hex out.bin" "cat of the dump (same reading)" "cat dump.hex >copy"
row "DUMPEX in.BIN out.hex /R" "'$dumpex' in.BIN out.hex /R" "DUMPEX in.BIN out.hex" "'$dumpex' in.BIN out.hex"
row "DUMPEX rot.hex out.bin /R" "'$dumpex' rot.hex out.bin /R" "DUMPEX dump.hex out.bin" "'$dumpex' dump.hex out.bin"
row "DUMPEX in.BIN out.hex /I" "'$dumpex' in.BIN out.hex /I" "DUMPEX in.BIN out.hex" "'$dumpex' in.BIN out.hex"
row "DUMPEX in.BIN out.HTM" "'$dumpex' in.BIN out.HTM" "DUMPEX in.BIN out.hex" "'$dumpex' in.BIN out.hex"
rm -f out.hex out.bin out.HTM xxd.hex xxd.bin copy

if [ "$memory_mib" -gt 0 ]; then
  head -c $((memory_mib << 20)) /dev/urandom >big.BIN
  echo
  echo "peak resident memory, ${memory_mib} MiB input:"
  echo "  binary to hex:      $(peak_of "'$dumpex' big.BIN big.hex") MiB"
  echo "  hex to binary:      $(peak_of "'$dumpex' big.hex big.bin") MiB"
  echo "  escaped form:       $(peak_of "'$dumpex' big.BIN big.HTM") MiB"
  cmp -s big.BIN big.bin && echo "  the bytes came back unchanged" || echo "  THE BYTES DID NOT COME BACK"
fi
