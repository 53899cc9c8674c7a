#!/usr/bin/env bash
# Builds every libFuzzer target with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for the given number of seconds (default 20), from its own corpus folder.
#   tests/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

# Say what is missing before a build that would fail on it.
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (Debian package clang; ./build.sh test installs it)" >&2
  exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    2>"$probe/errors"; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  echo "fuzz: clang++ $(clang++ -dumpversion) cannot link a libFuzzer target under the sanitizers:" >&2
  grep -m 3 -iE 'error|cannot find' "$probe/errors" >&2 || true
  echo "fuzz: its libFuzzer and sanitizer runtime is missing (Debian package libclang-rt-$major-dev," \
    "or libclang-common-$major-dev before clang 15; ./build.sh test installs it)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DBUILD_TESTING=ON -DBUILD_FUZZERS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzzers -j "$(nproc 2>/dev/null || echo 2)"
for target in $(tr ';' ' ' < build-fuzz/fuzz_targets.txt); do
  exe=$(find build-fuzz -type f -name "$target" -perm -u+x | head -n 1)
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  "$exe" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
done
