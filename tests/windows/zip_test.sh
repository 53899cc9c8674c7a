#!/bin/sh
# The Windows zip holds what a user needs in one folder, and its programs need no DLL beside
# them: each imports only DLLs that come with Windows.
#   zip_test.sh ZIP OBJDUMP FOLDER FILE...
# FILE: a path inside the zip's one folder FOLDER; each *.exe among them is checked for its
# imports.
set -eu
zip=$1 objdump=$2 folder=$3
shift 3
if [ ! -f "$zip" ]; then
  echo "no zip at $zip: cpack -G ZIP makes it in the build folder (./build.sh windows)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m zipfile -e "$zip" "$work"
status=0
for file in "$@"; do
  if [ ! -f "$work/$folder/$file" ]; then
    echo "missing from the zip: $folder/$file" >&2
    status=1
    continue
  fi
  case $file in
    *.exe)
      # Windows's own DLLs: its system libraries, the C runtime it ships, the API sets.
      others=$("$objdump" -p "$work/$folder/$file" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        grep -viE '^(kernel32|user32|advapi32|msvcrt|ws2_32|shell32|ole32|bcrypt|ntdll)\.dll$|^api-ms-win-' ||
        true)
      if [ -n "$others" ]; then
        echo "$file needs DLLs that Windows does not have: $others" >&2
        status=1
      fi
      ;;
  esac
done
# Nothing but the one folder at the top.
tops=$(ls "$work")
if [ "$tops" != "$folder" ]; then
  echo "the zip's top holds $tops, not the one folder $folder" >&2
  status=1
fi
exit $status
