#!/usr/bin/env bash
# The build a packager or a new user does, on a machine with only the build packages: in a mount
# namespace of its own, every file of the test packages (GoogleTest, libvterm, tmux, and the VGA
# look's font, zlib, libspng and giflib) and of the optional Highway is hidden under /usr by an
# overlay of whiteouts. There a configure with the tests fails for want of GoogleTest (the
# hiding works), and a configure without them, the build (DUMPEX with its portable kernels) and
# cmake --install succeed; the installed programs then run. Needs root (a mount namespace and
# whiteouts).
#   tests/plain_build_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
hidden_packages=(libgtest-dev libgmock-dev googletest libvterm-dev libvterm0 tmux
  console-setup-linux zlib1g-dev libspng-dev libgif-dev libhwy-dev)

if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "plain build: skipped (hiding the test packages needs root and a mount namespace)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hide=$work/hide
mkdir -p "$hide"
count=0
for package in "${hidden_packages[@]}"; do
  dpkg-query -W "$package" >/dev/null 2>&1 || continue
  while IFS= read -r path; do
    case $path in /usr/*) ;; *) continue ;; esac
    [ -d "$path" ] && [ ! -L "$path" ] && continue
    mkdir -p "$hide$(dirname "${path#/usr}")"
    mknod "$hide${path#/usr}" c 0 0  # an overlay whiteout: the file is not there
    count=$((count + 1))
  done < <(dpkg -L "$package")
done
echo "plain build: hiding $count files of ${hidden_packages[*]}"

status=0
unshare --mount bash -euo pipefail -c '
  hide=$1 work=$2 jobs=$3
  mount -t overlay overlay -o "lowerdir=$hide:/usr" /usr 2>/dev/null || exit 77
  for file in /usr/include/gtest/gtest.h /usr/include/vterm.h /usr/bin/tmux /usr/include/zlib.h \
      /usr/include/spng.h /usr/include/gif_lib.h /usr/share/consolefonts/Uni2-VGA16.psf.gz \
      /usr/include/hwy/highway.h; do
    [ ! -e "$file" ] || { echo "FAIL: $file is still there"; exit 1; }
  done

  if cmake -S . -B "$work/with-tests" >"$work/with-tests.log" 2>&1; then
    echo "FAIL: a configure with the tests succeeded with GoogleTest hidden"; exit 1
  fi
  grep -q "GoogleTest is missing" "$work/with-tests.log" ||
    { echo "FAIL: the configure with the tests did not name GoogleTest:"; cat "$work/with-tests.log"; exit 1; }
  echo "plain build: with the tests, the configure stops for want of GoogleTest"

  cmake -S . -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$work/prefix" >"$work/configure.log"
  echo "plain build: configured without the tests"
  grep -q "^hwy_DIR:PATH=hwy_DIR-NOTFOUND" "$work/build/CMakeCache.txt" ||
    { echo "FAIL: the configure found Highway, which is hidden"; exit 1; }
  if grep -iE "^[^#]*(gtest|gmock|vterm|zlib|spng|gif|consolefont)" "$work/build/CMakeCache.txt"; then
    echo "FAIL: the configure without the tests looked for a test package"; exit 1
  fi
  cmake --build "$work/build" -j "$jobs" >"$work/build.log" ||
    { tail -n 30 "$work/build.log"; exit 1; }
  cmake --install "$work/build" >/dev/null
  "$work/prefix/bin/ordtour" --version </dev/null
  head -c 5000 /dev/urandom >"$work/data.BIN"
  "$work/prefix/bin/DUMPEX" "$work/data.BIN" "$work/data.hex"
  "$work/prefix/bin/DUMPEX" "$work/data.hex" "$work/back.bin"
  cmp "$work/data.BIN" "$work/back.bin"
  for file in bin/ordtour bin/DUMPEX share/ordtour/TAVO.065 share/man/man1/ordtour.1.gz \
      share/man/man1/DUMPEX.1.gz; do
    [ -f "$work/prefix/$file" ] || { echo "FAIL: cmake --install did not install $file"; exit 1; }
  done
  echo "plain build: built and installed without the test packages; the installed programs run"
' bash "$hide" "$work" "$(nproc 2>/dev/null || echo 2)" || status=$?
if [ "$status" = 77 ]; then
  echo "plain build: skipped (no overlay mount here to hide the test packages with)"
  exit 0
fi
exit "$status"
