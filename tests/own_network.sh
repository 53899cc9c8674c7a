#!/bin/sh
# Runs a command in a network namespace of its own, where only its loopback device is, and up:
# every port on 127.0.0.1 and every abstract socket there is the command's own, so that a test's
# HTTP server, browser and driver can meet no other test's beside it. Where the machine allows
# no namespace (it takes root), the command runs in the machine's, and says so.
#   own_network.sh COMMAND [ARGUMENT...]
set -eu
if unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' own_network.sh "$@"
fi
echo "own_network.sh: no network namespace here (it takes root): the command shares the machine's" >&2
exec "$@"
