#!/usr/bin/env bash
# Speed of the stored-version commands on large data, against the tools that set their bounds:
#   recount --force of an unchanged 50,000-file project        vs  find listing the same files
#   files --json (50,000 rows), compare --json (2 x 50,000)     vs  the sqlcipher shell printing
#   versions --json (1,000 versions)                                the same rows
# Prints the figures and the ratios with PASS/FAIL; exits non-zero only when something broke.
#   RUNS=N  timed runs per command (default 5). The data is built once under bench/out/store.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
WORK=bench/out/store
TREE=$WORK/tree
DATA=$WORK/data
SMALL=$WORK/small
QMK=build/bench/cli/quillmark
PASSWORD=quarzelight # the default DBPassword the data folders below use

bash bench/prepare.sh hyperfine sqlcipher time

if [ ! -f "$WORK/ready" ]; then
  echo "Building 50,000 files and 1,000 versions in $WORK"
  rm -rf "$WORK"
  mkdir -p "$SMALL/tree"
  bash bench/large_tree.sh "$TREE"
  # A work tree of its own, out of the reach of this project's ignore rules.
  git init -q "$SMALL/tree"
  "$QMK" --data-folder "$DATA" project new Large "$TREE" >/dev/null
  "$QMK" --data-folder "$DATA" recount --name v1 >/dev/null
  "$QMK" --data-folder "$DATA" recount --force --name v2 >/dev/null
  echo 'x = 1' >"$SMALL/tree/a.py"
  "$QMK" --data-folder "$SMALL/data" project new Small "$SMALL/tree" >/dev/null
  for i in $(seq 1000); do "$QMK" --data-folder "$SMALL/data" recount --force >/dev/null; done
  touch "$WORK/ready"
fi

sql() { # DB SQL: prints the rows as the shell does
  printf "PRAGMA key = '%s';\nPRAGMA cipher_page_size = 4096;\n.mode list\n%s;\n" "$PASSWORD" "$2" | sqlcipher "$1"
}
newest=$("$QMK" --data-folder "$DATA" versions --json | python3 -c 'import json,sys; v=json.load(sys.stdin)["versions"]; print(v[0]["ID"], v[1]["ID"])')
read -r A B <<<"$newest"
project=$("$QMK" --data-folder "$SMALL/data" project list --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["projects"][0]["ID"])')
files_sql="Select * From SourceFile Where IsDelete = 0 And VersionID = '$A' Order By DisplayOrder"
compare_sql="Select * From SourceFile Where IsDelete = 0 And VersionID In ('$A', '$B') Order By VersionID, DisplayOrder"
versions_sql="Select * From ProjectVersion Where IsDelete = 0 And ProjectID = '$project' Order By CountTime Desc"
export -f sql
export PASSWORD

echo "Timing: warm-up, then best and median of $RUNS runs"
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
  -n "find" "find $TREE -type f" \
  -n "recount --force" "$QMK --data-folder $DATA recount --force" \
  -n "files --json" "$QMK --data-folder $DATA files --json $A" \
  -n "compare --json" "$QMK --data-folder $DATA compare --json $A $B" \
  -n "versions --json" "$QMK --data-folder $SMALL/data versions --json"
hyperfine --shell=bash --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/shell.json" \
  -n "sqlcipher files" "sql $DATA/QMK.mdb \"$files_sql\"" \
  -n "sqlcipher compare" "sql $DATA/QMK.mdb \"$compare_sql\"" \
  -n "sqlcipher versions" "sql $SMALL/data/QMK.mdb \"$versions_sql\""

/usr/bin/time -v "$QMK" --data-folder "$DATA" files --json "$A" 2>"$WORK/files-memory.txt" >/dev/null
/usr/bin/time -v "$QMK" --data-folder "$SMALL/data" versions --json 2>"$WORK/versions-memory.txt" >/dev/null

python3 - "$WORK" <<'PY'
import json, os, re, sys
work = sys.argv[1]
best = {}
for name in ("times.json", "shell.json"):
    with open(os.path.join(work, name)) as f:
        for r in json.load(f)["results"]:
            best[r["command"]] = min(r["times"])
print(f"\n{'command':<22}{'best s':>9}")
for command, t in best.items():
    print(f"{command:<22}{t:>9.3f}")
goals = [("recount --force / find", best["recount --force"] / best["find"], 10),
         ("files --json / sqlcipher", best["files --json"] / best["sqlcipher files"], 2),
         ("compare --json / sqlcipher", best["compare --json"] / best["sqlcipher compare"], 2),
         ("versions --json / sqlcipher", best["versions --json"] / best["sqlcipher versions"], 2)]
print("\nRatios of the best times:")
for text, ratio, bound in goals:
    print(f"  {text:<30}{ratio:>7.2f}   goal <= {bound:<4} {'PASS' if ratio <= bound else 'FAIL'}")
for name in ("files", "versions"):
    with open(os.path.join(work, f"{name}-memory.txt")) as f:
        kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))
    print(f"{name} --json peak memory: {kib / 1024:,.1f} MiB")
PY
