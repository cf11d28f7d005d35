#!/usr/bin/env bash
# Makes the 50,000-file project tree of the store benchmarks in DIR (500 folders of 100 Python
# modules of 1 to 40 lines), once: a tree that is there is left as it is.
#   bench/large_tree.sh DIR
set -euo pipefail
tree=$1
[ -f "$tree/.complete" ] && exit 0
rm -rf "$tree"
# A work tree of its own, so that the ignore rules around it (this project's own ignore
# bench/out/) leave its files to the counts.
git init -q "$tree"
python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(500):
    folder = os.path.join(root, f"pkg{d:03}")
    os.makedirs(folder)
    for f in range(100):
        body = "".join(f"x{i} = {i}  # {d} {f}\n" if i % 3 else "\n" for i in range(f % 40 + 1))
        with open(os.path.join(folder, f"m{f:03}.py"), "w") as out:
            out.write('"""Module."""\n' + body)
PY
touch "$tree/.complete"
