#!/usr/bin/env bash
# The tests' own PostgreSQL starts from a working directory other users cannot enter (a clone in
# a 0700 folder, or under /root): the server's programs must not depend on the caller's folder.
set -euo pipefail
script=$(cd "$(dirname "$0")" && pwd)/pg-server.sh
private=$(mktemp -d)
server=$(mktemp -d /tmp/vrx-pg-XXXXXX)
cleanup() {
  bash "$script" stop "$server" || true
  rm -rf "$private" "$server"
}
trap cleanup EXIT
chmod 0700 "$private"
mkdir "$private/build"
cd "$private/build"
if ! conninfo=$(bash "$script" start "$server" 2>&1); then
  echo "pg-server.sh did not start from a private folder: $conninfo" >&2
  exit 1
fi
[[ $conninfo == host=* ]] || { echo "unexpected output: $conninfo" >&2; exit 1; }
psql "$conninfo" -tAc 'SELECT 1' | grep -qx 1
echo "pg-server.sh starts from a private folder"
