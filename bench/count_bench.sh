#!/usr/bin/env bash
# Speed benchmark of `quillmark count` against md5sum, wc -l and cloc, all over the same corpus of
# real files (the Python standard library and a few npm packages). Prints the figures and PASS/FAIL
# per goal; exits non-zero only when something broke.
#   RUNS=N  timed runs per command (default 5); the corpus is built once and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
WORK=bench/out
CORPUS=$WORK/corpus
LIST=$WORK/files.lst
DATA=$WORK/data # empty data folder: default extension lists, whatever the user's settings say
QMK=build/bench/quillmark
# Exact versions, dependencies included, so that every machine counts the same files. Chosen for
# many files: plenty of small modules, some large bundles, CSS themes and HTML templates.
NPM_PACKAGES=(
  lodash@4.17.21 bootstrap@5.3.3 highlight.js@11.9.0 mathjax@2.7.9 date-fns@2.30.0 rxjs@7.8.1
  core-js@3.37.1 dojo@1.17.3 dijit@1.17.3 ace-builds@1.32.6 monaco-editor@0.45.0 echarts@5.5.0
  three@0.160.0 @mui/icons-material@5.15.20
  @babel/runtime@7.24.7 regenerator-runtime@0.14.1 tslib@2.3.0 zrender@5.5.0
)

extra=(cloc hyperfine time)
command -v npm >/dev/null || extra+=(npm)
command -v python3 >/dev/null || extra+=(python3)
bash bench/prepare.sh "${extra[@]}"

# copy_tree SRC DEST FIND-TESTS...: copies the regular files that pass the tests, keeping the tree.
# Hidden entries and links are left out, so the corpus holds exactly what quillmark counts.
copy_tree() {
  local src=$1 dest=$2
  shift 2
  mkdir -p "$dest"
  (cd "$src" && find . -path '*/.*' -prune -o -type f \( "$@" \) -print0 | tar --null -T - -cf -) |
    tar -xf - -C "$dest"
}

stdlib=$(python3 -c 'import sysconfig; print(sysconfig.get_path("stdlib"))')
stamp="python $(python3 -c 'import platform; print(platform.python_version())'); ${NPM_PACKAGES[*]}"
if [ "$(cat "$WORK/corpus.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Building the corpus in $CORPUS"
  rm -rf "$CORPUS" "$WORK/npm" "$WORK/corpus.stamp"
  npm install --prefix "$WORK/npm" --no-save --ignore-scripts --no-audit --no-fund \
    --legacy-peer-deps "${NPM_PACKAGES[@]}" >/dev/null
  copy_tree "$stdlib" "$CORPUS/python" -name '*.py' -not -path './site-packages/*' \
    -not -path './dist-packages/*'
  copy_tree "$WORK/npm/node_modules" "$CORPUS/npm" -iname '*.py' -o -iname '*.js' -o \
    -iname '*.css' -o -iname '*.htm' -o -iname '*.html' -o -iname '*.shtml'
  echo "$stamp" >"$WORK/corpus.stamp"
fi
mkdir -p "$DATA"
find "$CORPUS" -type f -print0 >"$LIST"

count=(--data-folder "$DATA" count --json "$CORPUS")
# One counted run gives the totals, checked against the corpus, and warms the caches.
"$QMK" "${count[@]}" >"$WORK/count.json"
read -r wc_lines corpus_bytes < <(xargs -0 -a "$LIST" cat | wc -lc)
load_before=$(cut -d ' ' -f 1 /proc/loadavg)

echo "Timing: warm-up, then best and median of $RUNS runs (cloc: one run)"
hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
  -n "quillmark ($(nproc) cores)" "$QMK ${count[*]}" \
  -n "quillmark (1 core)" "taskset -c 0 $QMK ${count[*]}" \
  -n "md5sum (1 core)" "taskset -c 0 xargs -0 -a $LIST md5sum" \
  -n "wc -l (1 core)" "taskset -c 0 xargs -0 -a $LIST wc -l"
hyperfine -N --style none --runs 1 --export-json "$WORK/cloc.json" -n cloc "cloc --quiet $CORPUS"

/usr/bin/time -v "$QMK" "${count[@]}" 2>"$WORK/memory.txt" >/dev/null
largest=$(find "$CORPUS" -type f -printf '%s %p\n' | sort -n | tail -n 1)

python3 bench/count_report.py "$WORK" "$(tr -cd '\0' <"$LIST" | wc -c)" "$wc_lines" \
  "$corpus_bytes" "$load_before" "$largest"
