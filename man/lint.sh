#!/bin/sh
# Checks manual pages with both formatters a Debian system reads them with: mandoc's linter
# (warnings and up) and groff's man macros with every warning on. Any message fails.
#   lint.sh PAGE...
set -eu
status=0
for tool in mandoc groff; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "$tool is missing (Debian package mandoc or groff-base; ./build.sh test installs it)"; exit 1; }
done
for page in "$@"; do
  messages=$( { mandoc -T lint -W warning "$page" 2>&1 || true; } )
  from_groff=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1 || true)
  [ -z "$from_groff" ] || messages="${messages:+$messages
}$from_groff"
  if [ -n "$messages" ]; then
    echo "FAIL: $page:"
    echo "$messages"
    status=1
  else
    echo "$page: no warnings"
  fi
done
exit $status
