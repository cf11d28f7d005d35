#!/usr/bin/env bash
# The fingerprints of the count benchmark's corpus on one core: line by line, in each kind of vector
# lanes this processor has, and MD5 of the files' bytes alone for comparison (bench/FingerprintBench.cpp);
# fails when the lanes give another fingerprint than the line-by-line way.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
command -v npm >/dev/null || extra+=(npm)
command -v python3 >/dev/null || extra+=(python3)
bash bench/prepare.sh "${extra[@]}"
cmake --build build/bench --target qmk_fingerprint_bench >/dev/null
source bench/corpus.sh
DATA=$WORK/data # empty data folder: default extension lists
mkdir -p "$DATA"
find "$CORPUS" -name '.*' -prune -o -type f -print0 >"$WORK/files.lst"
taskset -c 0 build/bench/bench/qmk_fingerprint_bench "$DATA" "$WORK/files.lst"
