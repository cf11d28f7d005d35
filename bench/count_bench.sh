#!/usr/bin/env bash
# Speed benchmark of `quillmark count` against md5sum, wc -l and cloc, all over the same corpus of
# real files (the Python standard library and a few npm packages). Prints the figures and PASS/FAIL
# per goal; exits non-zero only when something broke.
#   RUNS=N        timed runs per command (default 5); the corpus is built once and reused.
#   BASE=PROGRAM  an earlier build of the command line, timed in the same runs and its peak memory
#                 measured: goal, a peak within 1.5 times BASE's.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
QMK=build/bench/cli/quillmark
extra=(cloc hyperfine time)
command -v npm >/dev/null || extra+=(npm)
command -v python3 >/dev/null || extra+=(python3)
bash bench/prepare.sh "${extra[@]}"

source bench/corpus.sh
LIST=$WORK/files.lst
DATA=$WORK/data # empty data folder: default extension lists, whatever the user's settings say
mkdir -p "$DATA"
find "$CORPUS" -name '.*' -prune -o -type f -print0 >"$LIST"

count=(--data-folder "$DATA" count --json "$CORPUS")
# One counted run gives the totals, checked against the corpus, and warms the caches.
"$QMK" "${count[@]}" >"$WORK/count.json"
# The fingerprints made line by line must be those of the vector lanes.
QMK_FINGERPRINT_LANES=scalar "$QMK" "${count[@]}" >"$WORK/count-scalar.json"
if cmp -s "$WORK/count.json" "$WORK/count-scalar.json"; then
  echo "JSON output: the same with the fingerprints made line by line"
else
  echo "FAIL: the JSON output differs with the fingerprints made line by line"
  exit 1
fi
read -r wc_lines corpus_bytes < <(xargs -0 -a "$LIST" cat | wc -lc)
load_before=$(cut -d ' ' -f 1 /proc/loadavg)

echo "Timing: warm-up, then best and median of $RUNS runs (cloc: one run)"
base_runs=()
if [ -n "${BASE:-}" ]; then
  base_runs=(-n "base ($(nproc) cores)" "$BASE ${count[*]}" -n "base (1 core)" "taskset -c 0 $BASE ${count[*]}")
  "$BASE" "${count[@]}" | cmp -s - "$WORK/count.json" || echo "Note: BASE's JSON output differs from this build's"
fi
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
  -n "quillmark ($(nproc) cores)" "$QMK ${count[*]}" \
  -n "quillmark (1 core)" "taskset -c 0 $QMK ${count[*]}" \
  -n "md5sum (1 core)" "taskset -c 0 xargs -0 -a $LIST md5sum" \
  -n "wc -l (1 core)" "taskset -c 0 xargs -0 -a $LIST wc -l" "${base_runs[@]}"
hyperfine -N --style none --runs 1 --export-json "$WORK/cloc.json" -n cloc "cloc --quiet $CORPUS"

/usr/bin/time -v "$QMK" "${count[@]}" 2>"$WORK/memory.txt" >/dev/null
rm -f "$WORK/memory-base.txt"
[ -z "${BASE:-}" ] || /usr/bin/time -v "$BASE" "${count[@]}" 2>"$WORK/memory-base.txt" >/dev/null
largest=$(find "$CORPUS" -type f -printf '%s %p\n' | sort -n | tail -n 1)

python3 bench/count_report.py "$WORK" "$(tr -cd '\0' <"$LIST" | wc -c)" "$wc_lines" \
  "$corpus_bytes" "$load_before" "$largest"
