#!/usr/bin/env bash
# What the version change line chart costs on a long history: a project of 5,000 versions (made
# in one transaction by bench/ChartBench.cpp, mostly commit ids, every 100th a tag), all six kinds
# of line.
#   (a) the redraw after a zoom (the range changed, the chart laid out and painted at 917x548),
#       in and out by turns. Goal: within 100 ms.
#   (b) quillmark chart of all 5,000 versions to a PNG and to an SVG, the whole program run.
#       Goal: within 2 s.
# Prints the figures and PASS/FAIL; exits non-zero only when something broke.
#   RUNS=N  timed runs (default 5 program runs, 20 redraws per run). The data is built once under
#   bench/out/chart.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
WORK=bench/out/chart
DATA=$WORK/data
QMK=build/bench/cli/quillmark
BENCH=build/bench/bench/qmk_chart_bench
KINDS=nominal,source,comment,todo,blank,mixed
export QT_QPA_PLATFORM=offscreen

bash bench/prepare.sh hyperfine
cmake --build build/bench --target qmk_chart_bench

if [ ! -f "$WORK/ready" ]; then
  echo "Building a project of 5,000 versions in $WORK"
  rm -rf "$WORK"
  mkdir -p "$WORK"
  "$BENCH" make "$DATA" 5000
  touch "$WORK/ready"
fi

echo "(a) Redraw after a zoom"
zoom=$("$BENCH" zoom "$DATA" $((RUNS * 20)))
echo "$zoom"

echo "(b) quillmark chart, best and median of $RUNS runs after a warm-up"
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
  -n "chart png" "$QMK --data-folder $DATA chart --type $KINDS --output $WORK/chart.png" \
  -n "chart svg" "$QMK --data-folder $DATA chart --type $KINDS --output $WORK/chart.svg"

python3 - "$WORK" "$zoom" <<'PY'
import json, os, re, sys
work, zoom = sys.argv[1], sys.argv[2]
median = float(re.search(r"median ([\d.]+) ms", zoom).group(1))
slowest = float(re.search(r"slowest ([\d.]+) ms", zoom).group(1))
with open(os.path.join(work, "times.json")) as f:
    best = {r["command"]: (min(r["times"]), r["median"]) for r in json.load(f)["results"]}
print(f"\n{'measure':<28}{'figure':>12}{'goal':>10}")
rows = [("redraw after zoom, median", median / 1000, 0.1), ("redraw after zoom, slowest", slowest / 1000, 0.1)]
rows += [(f"quillmark {c}, median", m, 2.0) for c, (b, m) in best.items()]
failed = False
for text, seconds, goal in rows:
    verdict = "PASS" if seconds <= goal else "FAIL"
    failed |= verdict == "FAIL"
    print(f"{text:<28}{seconds * 1000:>9.1f} ms{goal * 1000:>7.0f} ms  {verdict}")
print("\nAll goals met." if not failed else "\nSome goals missed.")
PY
