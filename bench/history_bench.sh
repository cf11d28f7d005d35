#!/usr/bin/env bash
# What importing Git history costs.
# 1. A made-up repository of 2,000 Python files and 200 commits (the first adds them all, each of
#    the others changes 20): `quillmark history import` of all 200 commits against 200 runs of
#    `recount --force` on the unchanged work tree. Goal: the import takes at most half as long.
# 2. A real history: three releases of three.js from npm, committed one after another over the
#    Python standard library of the corpus, imported in one go; for comparison, `count` of each
#    release checked out.
# Prints the figures and PASS/FAIL; exits non-zero only when something broke.
#   RUNS=N  timed imports per case (default 3); the repositories are built once and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
QMK=$PWD/build/bench/cli/quillmark
extra=(git)
command -v npm >/dev/null || extra+=(npm)
command -v python3 >/dev/null || extra+=(python3)
bash bench/prepare.sh "${extra[@]}"
source bench/corpus.sh
WORK=$PWD/$WORK
CORPUS=$PWD/$CORPUS
export GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.org
export GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.org

python3 - "$WORK" "$CORPUS" "$QMK" "$RUNS" <<'EOF'
import json, os, random, shutil, statistics, subprocess, sys, time

work, corpus, qmk, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def git(repo, *args, time_stamp=None):
    env = dict(os.environ)
    if time_stamp is not None:
        env["GIT_AUTHOR_DATE"] = env["GIT_COMMITTER_DATE"] = f"@{time_stamp} +0000"
    subprocess.run(["git", *args], cwd=repo, env=env, check=True, stdout=subprocess.DEVNULL)

def quillmark(data, *args):
    return subprocess.run([qmk, "--data-folder", data, *args], check=True, capture_output=True, text=True).stdout

def new_project(data, folder):
    shutil.rmtree(data, ignore_errors=True)
    quillmark(data, "project", "new", "Bench", folder)

def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start

# --- 1. the made-up history -------------------------------------------------------------------
FILES, COMMITS, CHANGED = 2000, 200, 20
repo = os.path.join(work, "history", "made-up")
stamp = os.path.join(work, "history", "made-up.stamp")
rng = random.Random(20261215)

def module(n, edit):
    lines = [f'"""Module {n}, edit {edit}."""', "import os", ""]
    for f in range(rng.randint(3, 12)):
        lines += [f"def f{f}(x):", f"    # step {f} of module {n}", f"    y = x * {f} + {edit}  # mixed",
                  "", f"    return y  # TODO: check {f}" if f % 4 == 0 else "    return y", ""]
    return "\n".join(lines) + "\n"

if not os.path.exists(stamp):
    print(f"Building {FILES} files and {COMMITS} commits in {repo}")
    shutil.rmtree(repo, ignore_errors=True)
    os.makedirs(repo)
    git(repo, "init", "-q", "-b", "main")
    paths = [f"pkg{n // 50:02d}/mod{n:04d}.py" for n in range(FILES)]
    for n, path in enumerate(paths):
        os.makedirs(os.path.join(repo, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(repo, path), "w") as f:
            f.write(module(n, 0))
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", "all modules", time_stamp=1600000000)
    for c in range(1, COMMITS):
        for n in rng.sample(range(FILES), CHANGED):
            with open(os.path.join(repo, paths[n]), "w") as f:
                f.write(module(n, c))
        git(repo, "commit", "-q", "-a", "-m", f"change {c}", time_stamp=1600000000 + 3600 * c)
    open(stamp, "w").close()

data = os.path.join(work, "history", "data")
import_times = []
for _ in range(runs):
    new_project(data, repo)
    import_times.append(timed(lambda: quillmark(data, "history", "import")))
imported = json.loads(quillmark(data, "versions", "--json"))["versions"]
if len(imported) != COMMITS:
    sys.exit(f"the import stored {len(imported)} versions, not {COMMITS}")

new_project(data, repo)
quillmark(data, "recount", "--name", "start")  # the first count reads every file
recount_time = timed(lambda: [quillmark(data, "recount", "--force") for _ in range(COMMITS)])

best = min(import_times)
print(f"\nMade-up history: {FILES} files, {COMMITS} commits changing {CHANGED} files each")
print(f"  history import, {COMMITS} versions: best {best:.2f} s, median {statistics.median(import_times):.2f} s"
      f" of {runs}")
print(f"  {COMMITS} x recount --force:        {recount_time:.2f} s ({recount_time / COMMITS * 1000:.0f} ms each)")
ratio = best / recount_time
print(f"  import / recounts: {ratio:.3f}   goal <= 0.5   {'PASS' if ratio <= 0.5 else 'FAIL'}")

# --- 2. a real history ------------------------------------------------------------------------
RELEASES = ["0.150.0", "0.155.0", "0.160.0"]
real = os.path.join(work, "history", "real")
real_stamp = os.path.join(work, "history", "real.stamp")
npm = os.path.join(work, "history", "npm")
stdlib = os.path.join(corpus, "python")
if not os.path.exists(real_stamp) or open(real_stamp).read() != " ".join(RELEASES):
    print(f"\nBuilding the real history in {real}")
    shutil.rmtree(real, ignore_errors=True)
    os.makedirs(real)
    git(real, "init", "-q", "-b", "main")
    if os.path.isdir(stdlib):
        shutil.copytree(stdlib, os.path.join(real, "stdlib"))
    for n, release in enumerate(RELEASES):
        folder = os.path.join(npm, release)
        if not os.path.isdir(os.path.join(folder, "node_modules", "three")):
            subprocess.run(["npm", "install", "--prefix", folder, "--no-save", "--ignore-scripts", "--no-audit",
                            "--no-fund", f"three@{release}"], check=True, stdout=subprocess.DEVNULL)
        shutil.rmtree(os.path.join(real, "three"), ignore_errors=True)
        shutil.copytree(os.path.join(folder, "node_modules", "three"), os.path.join(real, "three"))
        git(real, "add", "-A")
        git(real, "commit", "-q", "-m", f"three.js {release}", time_stamp=1700000000 + 86400 * n)
        git(real, "tag", f"r{release}")
    with open(real_stamp, "w") as f:
        f.write(" ".join(RELEASES))

real_times = []
for _ in range(runs):
    new_project(data, real)
    real_times.append(timed(lambda: quillmark(data, "history", "import")))
versions = json.loads(quillmark(data, "versions", "--json"))["versions"]
count_times = []
for release in RELEASES:
    git(real, "checkout", "-q", f"r{release}")
    count_times.append(timed(lambda: quillmark(data, "count", "--json", real)))
git(real, "checkout", "-q", "main")
files = [v["FileNumber"] for v in reversed(versions)]
print(f"\nReal history: {len(versions)} releases of three.js over the Python standard library "
      f"({', '.join(str(f) for f in files)} files)")
print(f"  history import: best {min(real_times):.2f} s, median {statistics.median(real_times):.2f} s of {runs}")
print(f"  count of each release checked out: {', '.join(f'{t:.2f}' for t in count_times)} s "
      f"(sum {sum(count_times):.2f} s)")
print(f"\nLoad average (1 min) at the end: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
EOF
