#!/usr/bin/env bash
# The project's one entry point.
#   ./build.sh tour   installs what is missing, builds everything and starts the tour
#   ./build.sh test   installs what is missing, builds and runs the whole test suite
#                     (warnings as errors, then again under AddressSanitizer and
#                     UndefinedBehaviorSanitizer, then the fuzz targets for a short while)
#   ./build.sh        installs what is missing and builds
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages the build and the tests need beyond the machine's image.
packages=(cmake g++ make libgtest-dev libncurses-dev libvterm-dev tmux clang libclang-rt-14-dev xxd)
install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" </dev/null ||
    { $sudo apt-get update </dev/null && $sudo apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; }
}

configure_and_build() {  # folder, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

install_missing
case "${1:-build}" in
  tour)
    configure_and_build build
    exec build/tutorial/ordtour
    ;;
  test)
    configure_and_build build -DWARNINGS_AS_ERRORS=ON
    ctest --test-dir build --output-on-failure -j "$jobs"
    configure_and_build build-asan -DWARNINGS_AS_ERRORS=ON -DENABLE_SANITIZERS=ON
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"
    tests/fuzz.sh 20
    ;;
  build)
    configure_and_build build
    ;;
  *)
    echo "usage: ./build.sh [tour|test]" >&2
    exit 2
    ;;
esac
