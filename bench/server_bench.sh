#!/usr/bin/env bash
# The store on a PostgreSQL server on this machine against the embedded file:
#   recount --force of an unchanged 50,000-file project, server  vs  the same on the file
#   files --json of 50,000 rows from the server                  vs  psql printing the same rows
# Goals: at most 3 times the file's time, and at most 2 times psql's.
# Prints the figures and the ratios with PASS/FAIL; exits non-zero only when something broke.
#   RUNS=N  timed runs per command (default 5). The tree is built once under bench/out; the
#   server is made afresh in bench/out/server and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
WORK=$PWD/bench/out/server
TREE=$PWD/bench/out/store/tree
QMK=$PWD/build/bench/cli/quillmark
PASSWORD=bench-only # the throwaway server's only user's

bash bench/prepare.sh hyperfine postgresql
bash bench/large_tree.sh "$TREE"

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
# The server refuses to run as root: then it runs as the system user postgres.
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
rm -rf "$WORK"
mkdir -p "$WORK/cluster"
echo "$PASSWORD" >"$WORK/cluster/password"
[ "$(id -u)" = 0 ] && chown -R postgres "$WORK/cluster"
as_server "$PG_BIN/initdb" -D "$WORK/cluster/data" -U quillmark --pwfile "$WORK/cluster/password" \
  --auth scram-sha-256 -E UTF8 >/dev/null
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
as_server "$PG_BIN/pg_ctl" -D "$WORK/cluster/data" -l "$WORK/cluster/server.log" -w \
  -o "-p $PORT -k $WORK/cluster -c listen_addresses=127.0.0.1" start >/dev/null
trap 'as_server "$PG_BIN/pg_ctl" -D "$WORK/cluster/data" -m fast -w stop >/dev/null' EXIT
export PGPASSWORD=$PASSWORD
createdb -h 127.0.0.1 -p "$PORT" -U quillmark bench
URL=postgresql://quillmark@127.0.0.1:$PORT/bench # the password comes from PGPASSWORD

echo "Storing two versions of 50,000 files in the file and on the server"
for store in file server; do
  args=(--data-folder "$WORK/$store")
  [ $store = server ] && args+=(--database "$URL")
  "$QMK" "${args[@]}" project new Large "$TREE" >/dev/null
  "$QMK" "${args[@]}" recount --name v1 >/dev/null
  "$QMK" "${args[@]}" recount --force --name v2 >/dev/null
done
A=$("$QMK" --data-folder "$WORK/server" --database "$URL" versions --json |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["versions"][0]["ID"])')
files_sql="Select * From SourceFile Where IsDelete = 0 And VersionID = '$A' Order By DisplayOrder"

echo "Timing: warm-up, then best and median of $RUNS runs"
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
  -n "recount --force, file" "$QMK --data-folder $WORK/file recount --force" \
  -n "recount --force, server" "$QMK --data-folder $WORK/server --database $URL recount --force" \
  -n "files --json, server" "$QMK --data-folder $WORK/server --database $URL files --json $A" \
  -n "psql" "psql -h 127.0.0.1 -p $PORT -U quillmark -d bench -A -t -c \"$files_sql\""

python3 - "$WORK" <<'PY'
import json, os, statistics, sys
with open(os.path.join(sys.argv[1], "times.json")) as f:
    results = {r["command"]: r["times"] for r in json.load(f)["results"]}
best = {c: min(t) for c, t in results.items()}
print(f"\n{'command':<26}{'best s':>9}{'median s':>10}")
for command, times in results.items():
    print(f"{command:<26}{min(times):>9.3f}{statistics.median(times):>10.3f}")
goals = [("recount --force: server / file", best["recount --force, server"] / best["recount --force, file"], 3),
         ("files --json / psql", best["files --json, server"] / best["psql"], 2)]
print("\nRatios of the best times:")
for text, ratio, bound in goals:
    print(f"  {text:<32}{ratio:>7.2f}   goal <= {bound:<4} {'PASS' if ratio <= bound else 'FAIL'}")
PY
