#!/usr/bin/env bash
# The Debian package as a user gets it: its control fields and files, lintian, and the installed
# programs run from a scratch root (dpkg -x): ordtour --version, a DUMPEX round trip, and the
# whole tour in tmux finding its key-summary screen in the installed data folder.
#   tests/package_test.sh PACKAGE.deb VERSION
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Control fields: the name, the one version, a maintainer with an address, the section, a
# description, and the shared libraries dpkg-shlibdeps found.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ordtour ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
field Maintainer | grep -qE '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no extended Description"
for library in libc6 libstdc++6 libtinfo6; do
  field Depends | grep -qw "$library" || fail "Depends lacks $library: $(field Depends)"
done

# The files, where Debian keeps them.
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/files"
for file in usr/bin/ordtour usr/bin/DUMPEX usr/share/ordtour/TAVO.065 \
  usr/share/man/man1/ordtour.1.gz usr/share/man/man1/DUMPEX.1.gz \
  usr/share/doc/ordtour/copyright usr/share/doc/ordtour/changelog.gz; do
  grep -qx "\./$file" "$work/files" || fail "the package lacks /$file"
done

root=$work/root
dpkg -x "$deb" "$root"

# The installed tour: its version, the same in its manual page.
[ "$("$root/usr/bin/ordtour" --version </dev/null)" = "ordtour $version" ] ||
  fail "installed ordtour --version: $("$root/usr/bin/ordtour" --version </dev/null 2>&1 || true)"
zcat "$root/usr/share/man/man1/ordtour.1.gz" | grep -qF "\"ordtour $version\"" ||
  fail "ordtour(1) does not carry version $version"
"$root/usr/bin/ordtour" --help </dev/null >/dev/null || fail "installed ordtour --help failed"

# The installed DUMPEX: random bytes to a dump and back, plain and rotated.
head -c 100000 /dev/urandom >"$work/data.BIN"
for options in "" "/R 80"; do
  # shellcheck disable=SC2086 # the options are separate arguments
  if "$root/usr/bin/DUMPEX" "$work/data.BIN" "$work/data.hex" $options &&
    "$root/usr/bin/DUMPEX" "$work/data.hex" "$work/back.bin" $options; then
    cmp -s "$work/data.BIN" "$work/back.bin" || fail "DUMPEX $options: the round trip changed the bytes"
  else
    fail "DUMPEX $options: a conversion failed"
  fi
done

# The installed tour finds TAVO.065 in the data folder compiled into it: the whole tour in tmux,
# in a mount namespace of its own where the package's /usr/share lies over the machine's,
# started from a folder with no TAVO.065 above it and without SCRN, so that only the installed
# data folder can give it.
mkdir -p "$work/start/here"
tour_test=$PWD/tutorial/tour_tmux_test.sh
status=0
(cd "$work/start/here" && unshare --mount sh -c '
  mount -t overlay overlay -o "lowerdir=$1/usr/share:/usr/share" /usr/share 2>/dev/null || exit 77
  [ -f /usr/share/ordtour/TAVO.065 ] || exit 77
  sh "$2" "$1/usr/bin/ordtour"' sh "$root" "$tour_test") 2>"$work/unshare.err" || status=$?
case $status in
  0) ;;
  77) echo "note: no overlay mount here (needs root): the installed tour's run in tmux is skipped" ;;
  *)
    if grep -q "unshare failed" "$work/unshare.err"; then
      echo "note: no mount namespace here (needs root): the installed tour's run in tmux is skipped"
    else
      cat "$work/unshare.err"
      fail "the installed tour in tmux"
    fi
    ;;
esac

# lintian: no errors and no warnings (the info tags left are explained in the README).
if ! lintian --fail-on error,warning --info "$deb"; then
  fail "lintian"
fi

[ "$failures" = 0 ] && echo "the package $(basename "$deb") passed every check"
[ "$failures" = 0 ]
