#!/usr/bin/env bash
# Checks that every C++ source and header of the project is formatted as .clang-format says.
#   tests/format_check.sh    exit code 0 when all are, 1 with clang-format's findings otherwise
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format is missing (Debian package clang-format)" >&2
  exit 1
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT
# The tracked files of a checkout; without git, every source outside the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h'
else
  find . \( -path './build*' -o -path './.git' \) -prune -o \( -name '*.cpp' -o -name '*.h' \) \
    -type f -print0
fi >"$list"
if ! xargs -0 clang-format --dry-run -Werror <"$list"; then
  echo "format: the files above differ from .clang-format (clang-format -i FILE mends one)" >&2
  exit 1
fi
