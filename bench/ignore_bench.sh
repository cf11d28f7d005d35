#!/usr/bin/env bash
# What ignore rules cost: `quillmark count` over the corpus of count_bench.sh with a .gitignore of 20
# typical patterns in its root, against the same tree without one. The patterns name nothing in the
# corpus, so both runs count the same files and the difference is the cost of reading and matching
# the rules. Goal: at most 10% slower. Prints the figures and PASS/FAIL; exits non-zero only when
# something broke.
#   RUNS=N  timed runs per case (default 10); the corpus is built once and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-10}
QMK=build/bench/cli/quillmark
extra=(hyperfine)
command -v npm >/dev/null || extra+=(npm)
command -v python3 >/dev/null || extra+=(python3)
bash bench/prepare.sh "${extra[@]}"
source bench/corpus.sh
DATA=$WORK/data
TREES=$WORK/ignore
mkdir -p "$DATA"

# Two copies of the corpus sharing its files, each a work tree of its own; one gets the .gitignore.
rm -rf "$TREES"
mkdir -p "$TREES"
for tree in plain rules; do
  cp -al "$CORPUS" "$TREES/$tree" 2>/dev/null || cp -a "$CORPUS" "$TREES/$tree"
done
cat >"$TREES/rules/.gitignore" <<'EOF'
# dependencies
/node_modules/
bower_components/
jspm_packages/
# Python
__pycache__/
*.py[cod]
*.egg-info/
.venv/
/venv/
# build output
/build/
/dist/
*.tsbuildinfo
# tests and tools
/coverage/
.nyc_output/
.pytest_cache/
**/logs/**
# logs and editors
*.log
npm-debug.log*
*.sw[op]
.idea/*
!.idea/codeStyles/
EOF

# The count must apply ignore files at all, or the comparison says nothing.
probe=$TREES/probe
mkdir -p "$probe"
git init -q "$probe"
echo 'x = 1' >"$probe/a.py"
echo 'x = 1' >"$probe/b.py"
echo 'b.py' >"$probe/.gitignore"
totals() { "$QMK" --data-folder "$DATA" count --json "$1" | python3 -c \
  'import json, sys; t = json.load(sys.stdin)["totals"]; print(t["FileNumber"], t["NominalLines"])'; }
if [ "$(totals "$probe")" != "1 1" ]; then
  echo "quillmark count did not leave out the file a .gitignore names: it does not apply ignore files" >&2
  exit 1
fi
plain=$(totals "$TREES/plain")
rules=$(totals "$TREES/rules")
if [ "$plain" != "$rules" ] || [ "${plain%% *}" = 0 ]; then
  echo "The two trees count differently (files and lines: $plain without, $rules with the rules)" >&2
  exit 1
fi
load_before=$(cut -d ' ' -f 1 /proc/loadavg)

echo "Timing: warm-up, then best and median of $RUNS runs; ${plain%% *} files in each tree"
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/ignore_times.json" \
  -n "without .gitignore" "$QMK --data-folder $DATA count --json $TREES/plain" \
  -n "with .gitignore (20 patterns)" "$QMK --data-folder $DATA count --json $TREES/rules"

python3 - "$WORK/ignore_times.json" "$load_before" <<'EOF'
import json, os, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"\n{'case':<32}{'best s':>9}{'median s':>10}{'max s':>9}")
for r in results:
    print(f"{r['command']:<32}{min(r['times']):>9.3f}{statistics.median(r['times']):>10.3f}{max(r['times']):>9.3f}")
without, with_rules = (min(r["times"]) for r in results)
ratio = with_rules / without
median_ratio = statistics.median(results[1]["times"]) / statistics.median(results[0]["times"])
print(f"\nwith / without, best times: {ratio:.3f} (medians: {median_ratio:.3f})   goal <= 1.10   "
      f"{'PASS' if ratio <= 1.10 else 'FAIL'}")
# Other work on the machine shows up here and as a wide spread between best and median.
print(f"Load average (1 min) before timing: {sys.argv[2]}, after: {os.getloadavg()[0]:.2f}, "
      f"on {os.cpu_count()} cores")
EOF
