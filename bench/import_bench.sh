#!/usr/bin/env bash
# What a history import costs per stored file row: a made-up repository of 5,000 commits over 1,000
# Python files (the first adds them all, each other one changes three), some 5 million file rows.
# Times `quillmark history import` of all commits, and of its second half after the first (an
# import that goes on), and reports the time per stored file row.
#   RUNS=N        timed imports (default 3); the repository is built once and reused.
#   BASE=PROGRAM  an earlier build timed the same way, runs alternating: goal, this build within half
#                 of BASE's time.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
QMK=$PWD/build/bench/cli/quillmark
bash bench/prepare.sh git python3
WORK=$PWD/bench/out/import
mkdir -p "$WORK"

python3 - "$WORK" "$QMK" "$RUNS" "${BASE:-}" <<'PYEOF'
import os, random, shutil, statistics, subprocess, sys, time

sys.path.insert(0, "bench")
from synthetic_history import build as build_repo, module

work, qmk, runs, base = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
COMMITS, FILES, CHANGED = 5000, 1000, 3
repo = os.path.join(work, "repo")
stamp = os.path.join(work, "repo.stamp")

def build():
    print(f"Building {COMMITS} commits over {FILES} files in {repo}")
    rng = random.Random(20270104)
    out = []
    for c in range(COMMITS):
        out.append(f"commit refs/heads/main\ncommitter Bench <bench@example.org> {1500000000 + 3600 * c} +0000\n".encode())
        subject = f"change {c}".encode()
        out.append(b"data %d\n%s\n" % (len(subject), subject))
        changes = range(FILES) if c == 0 else rng.sample(range(FILES), CHANGED)
        for n in changes:
            raw = module(n, c).encode()
            out.append(f"M 100644 inline pkg{n // 50:02d}/mod{n:04d}.py\n".encode())
            out.append(b"data %d\n%s\n" % (len(raw), raw))
    build_repo(repo, stamp, out)

if not os.path.exists(stamp):
    build()

def run(program, data, *args):
    start = time.perf_counter()
    out = subprocess.run([program, "--data-folder", data, *args], check=True, capture_output=True, text=True).stdout
    return time.perf_counter() - start, out.strip()

def import_times(program):
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    run(program, data, "project", "new", "Bench", repo)
    whole, summary = run(program, data, "history", "import")
    # The same history in two imports: the first half, then the rest.
    shutil.rmtree(data, ignore_errors=True)
    run(program, data, "project", "new", "Bench", repo)
    first, _ = run(program, data, "history", "import", f"HEAD~{COMMITS // 2}")
    second, _ = run(program, data, "history", "import")
    return whole, first + second, summary

rows = COMMITS * FILES
programs = [("this build", qmk)] + ([("base", base)] if base else [])
times = {name: ([], []) for name, _ in programs}
summary = {}
for _ in range(runs):
    for name, program in programs:
        whole, halves, summary[name] = import_times(program)
        times[name][0].append(whole)
        times[name][1].append(halves)
print(f"\nhistory import of {COMMITS} commits, {rows:,} file rows:")
for name, _ in programs:
    whole, halves = times[name]
    print(f"  {name}: median {statistics.median(whole):.2f} s ({statistics.median(whole) / rows * 1e6:.2f} µs a row),"
          f" in two imports {statistics.median(halves):.2f} s  ({summary[name]})")
if base:
    ratio = statistics.median(times["this build"][0]) / statistics.median(times["base"][0])
    print(f"  this build / base: {ratio:.3f}   goal <= 0.50   {'PASS' if ratio <= 0.50 else 'FAIL'}")
print(f"\nLoad average (1 min) at the end: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
PYEOF
