"""Prints the figures of languages_bench.sh from the files it leaves in its work folder.

Usage: languages_report.py WORK SPEED
For each language: this program's totals beside cloc's on the same files (this program's code
lines include its mixed lines, as cloc's do, and its comment lines are given without them), the
files whose total lines differ, and the count speed per megabyte beside JavaScript's.
"""
import json
import os
import sys

work, speed = sys.argv[1:3]
with open(os.path.join(work, "languages-times.json")) as f:
    times = {r["command"]: min(r["times"]) for r in json.load(f)["results"]}


def megabytes(folder):
    return sum(os.path.getsize(os.path.join(d, n)) for d, _, names in os.walk(folder) for n in names) / 1e6


seconds_per_mb = {name: times[name] / megabytes(os.path.join(speed, name)) for name in times}
js = seconds_per_mb["JavaScript"]
rate = {}
for name in times:
    with open(os.path.join(work, f"languages-{name}.rate")) as f:
        rate[name] = float(f.read())
print(f"\n{'language':<11}{'files':>7}{'MB':>7}{'lines':>10}{'cloc':>10}{'differ':>7}"
      f"{'code':>10}{'cloc':>10}{'comment':>9}{'cloc':>9}{'blank':>8}{'cloc':>8}{'MB/s':>7}{'JS /':>6}"
      f"{'ms/MB':>7}{'/ JS':>6}")
failed = False
for name in sorted(times):
    if name == "JavaScript":
        continue
    with open(os.path.join(work, f"languages-{name}.json")) as f:
        ours = {r["FileName"]: r for r in json.load(f)["files"] if r["LangIndex"]}
    with open(os.path.join(work, f"languages-{name}.cloc.json")) as f:
        theirs = {k: v for k, v in json.load(f).items() if k not in ("header", "SUM")}
    t = dict(lines=0, code=0, comment=0, blank=0)
    o = dict(lines=0, code=0, comment=0, blank=0)
    differ = 0
    for file, r in ours.items():
        c = theirs.get(file, dict(code=0, comment=0, blank=0))
        o["lines"] += r["NominalLines"]
        o["code"] += r["SourceLines"]
        o["comment"] += r["CommentLines"] - r["MixedLines"]
        o["blank"] += r["BlankLines"]
        for k in ("code", "comment", "blank"):
            t[k] += c[k]
        t["lines"] += c["code"] + c["comment"] + c["blank"]
        differ += r["NominalLines"] != c["code"] + c["comment"] + c["blank"]
    ratio = rate["JavaScript"] / rate[name]
    failed |= ratio > 1.2
    print(f"{name:<11}{len(ours):>7}{megabytes(os.path.join(work, 'languages', name)):>7.2f}"
          f"{o['lines']:>10}{t['lines']:>10}{differ:>7}{o['code']:>10}{t['code']:>10}{o['comment']:>9}"
          f"{t['comment']:>9}{o['blank']:>8}{t['blank']:>8}{rate[name]:>7.1f}{ratio:>6.2f}"
          f"{seconds_per_mb[name] * 1000:>7.1f}{seconds_per_mb[name] / js:>6.2f}  {'PASS' if ratio <= 1.2 else 'FAIL'}")
print(f"{'JavaScript':<11}{'':>94}{rate['JavaScript']:>7.1f}{'':>6}{js * 1000:>7.1f}")
print("\nMB/s: the counter alone, the files in memory; ms/MB: quillmark count on one core, whose")
print("cost per file weighs on corpora of small files (VB, C#, COBOL)")
print("Goal: the counter's time per megabyte within 20% of JavaScript's for every language (JS / <= 1.20)")
if failed:
    print("FAIL")
