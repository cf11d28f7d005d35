#!/usr/bin/env bash
# What one long line costs: the shapes that once took minutes or gigabytes, each a single line of
# SIZE MiB, counted by quillmark count and by qmk_count_bench (bench/CountBench.cpp: the counters
# alone, without the 27 MiB or so that the whole program holds before it counts anything).
#   blocks.js      /*0*//*1*/... every span different (a line comment too: "*//*" holds "//")
#   blocks.css     the same
#   comments.html  <!--0--><!--1-->...
#   quotes.py      x = '''' ... '' # c   (the Python quote is ' only)
#   strings.js     x = ""''""'' ... // c (stripped of " and then of ')
# Goals: within 2 s for 10 MiB (in proportion for longer lines) and a peak resident memory within
# 4 times the file's size, over what the same program takes to count a one-line file (the fixed
# cost of its libraries, some 26 MiB for quillmark, which no line changes).
# Prints the figures and PASS/FAIL; exits non-zero only when something broke.
#   SIZE=N      the line's size in MiB (default 10)
#   PROGRAMS=P  what to run: bench, quillmark or both (default)
#   QMK=PATH    another quillmark to time instead of this build's, say an older one
set -euo pipefail
cd "$(dirname "$0")/.."

SIZE=${SIZE:-10}
PROGRAMS=${PROGRAMS:-both}
WORK=bench/out/long_lines
BENCH=build/bench/bench/qmk_count_bench
bash scripts/deps.sh time python3
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMK_TESTS=OFF >/dev/null
if [ -z "${QMK:-}" ]; then
  QMK=build/bench/cli/quillmark
  cmake --build build/bench --target quillmark qmk_count_bench
else
  cmake --build build/bench --target qmk_count_bench
fi

mkdir -p "$WORK/data" # an empty data folder: the default extensions and TODO markers
python3 - "$WORK" "$SIZE" <<'PY'
import os, sys
work, size = sys.argv[1], int(float(sys.argv[2]) * 2**20)
def numbered(open_, close):
    parts, total, i = [], 0, 0
    while total < size:
        part = f"{open_}{i}{close}"
        parts.append(part)
        total += len(part)
        i += 1
    return "".join(parts)
shapes = {
    "blocks.js": numbered("/*", "*/"),
    "blocks.css": numbered("/*", "*/"),
    "comments.html": numbered("<!--", "-->"),
    "quotes.py": "x = " + "''" * (size // 2) + " # c",
    "strings.js": "x = " + "\"\"''" * (size // 4) + " // c",
}
shapes["one-line.js"] = "x = 1"
for name, line in shapes.items():
    path = os.path.join(work, name)
    if not os.path.exists(path) or os.path.getsize(path) != len(line) + 1:
        with open(path, "w") as f:
            f.write(line + "\n")
PY

failed=0
run() { # COMMAND...: prints its wall time in seconds and peak resident memory in KiB
  local out
  out=$(/usr/bin/time -f "@@ %e %M" "$@" 2>&1 >/dev/null) || { echo "$* failed" >&2; echo "$out" >&2; exit 1; }
  sed -n 's/^@@ //p' <<<"$out"
}
measure() { # LABEL FILE BASE_KB COMMAND...
  local label=$1 file=$2 base=$3
  shift 3
  local seconds kb
  read -r seconds kb < <(run "$@")
  python3 - "$label" "$seconds" "$kb" "$base" "$(stat -c %s "$file")" <<'PY' || failed=1
import sys
label, seconds, kb, base, size = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
ratio = (kb - base) * 1024 / size
ok = seconds <= 2 * max(1, size / (10 * 2**20)) and ratio <= 4
print(f"{label:<34}{seconds:>8.2f} s{kb / 1024:>9.1f} MiB{(kb - base) / 1024:>9.1f} MiB{ratio:>7.2f} x  {'PASS' if ok else 'FAIL'}")
sys.exit(0 if ok else 1)
PY
}

bench=("$BENCH" "$WORK/data")
count=("$QMK" --data-folder "$WORK/data" count --no-ignore)
read -r _ bench_base < <(run "${bench[@]}" "$WORK/one-line.js")
read -r _ count_base < <(run "${count[@]}" "$WORK/one-line.js")
echo "One line of $SIZE MiB: wall time, peak resident memory, the part of it above a one-line file's"
echo "(counters alone $((bench_base / 1024)) MiB, quillmark count $((count_base / 1024)) MiB), and that part as a multiple of the file's size"
for name in blocks.js blocks.css comments.html quotes.py strings.js; do
  file=$WORK/$name
  [ "$PROGRAMS" = quillmark ] || measure "$name (counters alone)" "$file" "$bench_base" "${bench[@]}" "$file"
  [ "$PROGRAMS" = bench ] || measure "$name (quillmark count)" "$file" "$count_base" "${count[@]}" "$file"
done
[ "$failed" = 0 ] && echo "All goals met" || echo "Some goals missed"
