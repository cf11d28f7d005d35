"""Prints the figures of count_bench.sh from the files it leaves in its work folder.

Usage: count_report.py WORK FILES WC_LINES BYTES LOAD_BEFORE "LARGEST_SIZE LARGEST_PATH"
"""
import json
import os
import re
import statistics
import sys

work, files, wc_lines, total_bytes, load_before, largest = sys.argv[1:7]
files, wc_lines, total_bytes = int(files), int(wc_lines), int(total_bytes)
largest_size, largest_path = largest.split(" ", 1)

with open(os.path.join(work, "count.json")) as f:
    totals = json.load(f)["totals"]
lines = totals["NominalLines"]
if totals["FileNumber"] != files:
    sys.exit(f"quillmark counted {totals['FileNumber']} files, the corpus holds {files}")

results = []
for name in ("times.json", "cloc.json"):
    with open(os.path.join(work, name)) as f:
        results += json.load(f)["results"]
best = {r["command"]: min(r["times"]) for r in results}

print(f"\nCorpus: {files:,} files, {lines:,} lines ({wc_lines:,} by wc -l), "
      f"{total_bytes / 2**20:,.1f} MiB")
# On one core, CPU time well below the wall time means other work took the core.
print(f"{'tool':<22}{'best s':>9}{'median s':>10}{'max s':>9}{'mean CPU s':>12}{'M lines/s':>11}")
for r in results:
    t = min(r["times"])
    print(f"{r['command']:<22}{t:>9.3f}{statistics.median(r['times']):>10.3f}"
          f"{max(r['times']):>9.3f}{r['user'] + r['system']:>12.3f}{lines / t / 1e6:>11.2f}")

all_cores = next(c for c in best if c.startswith("quillmark (") and "1 core" not in c)
one_core, md5 = best["quillmark (1 core)"], best["md5sum (1 core)"]
goals = [  # (text, ratio, bound, ratio must stay below the bound)
    ("quillmark (1 core) / md5sum", one_core / md5, 1.5, True),
    (f"{all_cores} / md5sum", best[all_cores] / md5, 1.0, True),
    (f"cloc / {all_cores}", best["cloc"] / best[all_cores], 20.0, False),
]
print("\nRatios of the best times:")
for text, ratio, bound, below in goals:
    ok = ratio <= bound if below else ratio >= bound
    goal = f"{'<=' if below else '>='} {bound:g}"
    print(f"  {text:<38}{ratio:>7.2f}   goal {goal:<7} {'PASS' if ok else 'FAIL'}")

for name in best:
    if name.startswith("base ("):
        print(f"  {name} / {name.replace('base', 'quillmark')}".ljust(40)
              + f"{best[name] / best[name.replace('base', 'quillmark')]:>7.2f}")


def peak_kib(name):
    with open(os.path.join(work, name)) as f:
        return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))


rss_kib = peak_kib("memory.txt")
print(f"\nquillmark peak memory: {rss_kib / 1024:,.1f} MiB; largest corpus file: "
      f"{int(largest_size) / 2**20:,.2f} MiB ({largest_path})")
if os.path.exists(os.path.join(work, "memory-base.txt")):
    base_kib = peak_kib("memory-base.txt")
    ok = rss_kib <= 1.5 * base_kib
    print(f"  base's peak memory: {base_kib / 1024:,.1f} MiB; ratio {rss_kib / base_kib:.2f}   goal <= 1.5 "
          f"{'PASS' if ok else 'FAIL'}")
# Other work on the machine shows up here and as a wide spread between best and median.
print(f"Load average (1 min) before timing: {load_before}, after: {os.getloadavg()[0]:.2f}, "
      f"on {os.cpu_count()} cores")
