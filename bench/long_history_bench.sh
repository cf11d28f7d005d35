#!/usr/bin/env bash
# What importing a long Git history costs: a made-up repository of 6,000 commits over 400 Python
# files (each commit changes three of them), with maintenance branches merged back, a tag every
# 250 commits and on each maintenance branch, and some committer times that go back. Times
# `quillmark history import` of all commits and of the tagged ones.
#   RUNS=N        timed imports per case (default 3); the repository is built once and reused.
#   BASE=PROGRAM  another quillmark (an earlier build) timed the same way, runs alternating, to
#                 compare the two: goal, this build within 10% of BASE.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
QMK=$PWD/build/bench/cli/quillmark
bash bench/prepare.sh git python3
WORK=$PWD/bench/out/long-history
mkdir -p "$WORK"

python3 - "$WORK" "$QMK" "$RUNS" "${BASE:-}" <<'EOF'
import os, random, shutil, statistics, subprocess, sys, time

sys.path.insert(0, "bench")
from synthetic_history import build as build_repo, module

work, qmk, runs, base = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
COMMITS, FILES, CHANGED = 6000, 400, 3
repo = os.path.join(work, "repo")
stamp = os.path.join(work, "repo.stamp")

def build():
    print(f"Building {COMMITS} commits in {repo}")
    rng = random.Random(20261216)
    out = []
    def data(text):
        raw = text.encode()
        out.append(b"data %d\n%s\n" % (len(raw), raw))
    def commit(ref, mark, when, subject, changes, parents=()):
        out.append(f"commit {ref}\nmark :{mark}\ncommitter Bench <bench@example.org> {when} +0000\n".encode())
        data(subject)
        for i, p in enumerate(parents):
            out.append(f"{'from' if i == 0 else 'merge'} :{p}\n".encode())
        for n, edit in changes:
            out.append(f"M 100644 inline pkg{n // 20:02d}/mod{n:03d}.py\n".encode())
            data(module(n, edit))
    when, mark, last = 1500000000, 0, None
    for c in range(COMMITS):
        mark += 1
        # One commit in fifty was made on a machine whose clock was a day behind.
        when += 3600
        stamp_time = when - 86400 if rng.random() < 0.02 else when
        changes = [(n, 0) for n in range(FILES)] if c == 0 else [(n, c) for n in rng.sample(range(FILES), CHANGED)]
        commit("refs/heads/main", mark, stamp_time, f"change {c}", changes, [last] if last else [])
        last = mark
        if c % 250 == 249:
            out.append(f"reset refs/tags/v{c // 250}.0\nfrom :{mark}\n".encode())
        if c % 1000 == 999:
            # A maintenance branch: two fixes, the second tagged, merged back later.
            branch, fork = f"refs/heads/maint{c}", mark
            for f in range(2):
                mark += 1
                commit(branch, mark, when + 60 * (f + 1), f"fix {f} of {c}", [(rng.randrange(FILES), -c - f)],
                       [fork] if f == 0 else [])
            out.append(f"reset refs/tags/v{c // 250}.0.1\nfrom :{mark}\n".encode())
            fix = mark
            mark += 1
            when += 3600
            commit("refs/heads/main", mark, when, f"merge maint {c}", [], [last, fix])
            last = mark
    build_repo(repo, stamp, out)

if not os.path.exists(stamp):
    build()

def import_time(program, *args):
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    subprocess.run([program, "--data-folder", data, "project", "new", "Bench", repo], check=True, capture_output=True)
    start = time.perf_counter()
    out = subprocess.run([program, "--data-folder", data, "history", "import", *args], check=True,
                         capture_output=True, text=True).stdout
    return time.perf_counter() - start, out.strip()

programs = [("this build", qmk)] + ([("base", base)] if base else [])
for label, args in [("all commits", []), ("tags only", ["--tags-only"])]:
    times = {name: [] for name, _ in programs}
    summary = {}
    for _ in range(runs):
        for name, program in programs:
            t, summary[name] = import_time(program, *args)
            times[name].append(t)
    print(f"\nhistory import, {label}:")
    for name, _ in programs:
        print(f"  {name}: median {statistics.median(times[name]):.2f} s, best {min(times[name]):.2f} s of {runs}"
              f"  ({summary[name]})")
    if base:
        ratio = statistics.median(times["this build"]) / statistics.median(times["base"])
        print(f"  this build / base: {ratio:.3f}   goal <= 1.10   {'PASS' if ratio <= 1.10 else 'FAIL'}")
print(f"\nLoad average (1 min) at the end: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
EOF
