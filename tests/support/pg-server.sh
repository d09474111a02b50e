#!/usr/bin/env bash
# A PostgreSQL server of the tests' own: `start DIR` makes a fresh cluster in DIR (which must
# exist and be empty), starts it on a Unix socket in DIR (no TCP port) with trust for local
# connections, and prints the libpq connection string of its superuser; `stop DIR` stops it.
# The server refuses to run as root, so under root it runs as the postgres user.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [[ -z $cmd || -z $dir || ! -d $dir ]]; then
  echo "usage: pg-server.sh start|stop DIR" >&2
  exit 2
fi
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [[ -z $bin || ! -x $bin/initdb ]]; then
  echo "pg-server.sh: no PostgreSQL server installed (bash scripts/setup installs it)" >&2
  exit 3
fi
dir=$(cd "$dir" && pwd)
# The server's programs run in its own folder: the caller's working directory (a build folder
# in a clone other users may not enter) may be closed to the postgres user.
cd "$dir"
as=()
if [[ $(id -u) -eq 0 ]]; then
  chown postgres: "$dir"
  as=(runuser -u postgres --)
fi

case $cmd in
  start)
    "${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses= -p 5432 -c fsync=off -c full_page_writes=off" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "host=$dir port=5432 user=postgres dbname=postgres"
    ;;
  stop)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: pg-server.sh start|stop DIR" >&2
    exit 2
    ;;
esac
