"""The made-up Git histories of the import benchmarks: Python modules written by git fast-import."""
import os
import shutil
import subprocess


def module(n, edit):
    """The text of module n after the given edit: code, comments, blank and mixed lines."""
    lines = [f'"""Module {n}, edit {edit}."""', "import os", ""]
    for f in range(3 + n % 6):
        lines += [f"def f{f}(x):", f"    # step {f}", f"    y = x * {f} + {edit}  # mixed", "", "    return y", ""]
    return "\n".join(lines) + "\n"


def build(repo, stamp, commands):
    """Builds repo from the fast-import commands (a list of bytes), branch main checked out, and
    leaves stamp, so that the next run takes the repository as it is."""
    shutil.rmtree(repo, ignore_errors=True)
    os.makedirs(repo)
    subprocess.run(["git", "init", "-q", "-b", "main"], cwd=repo, check=True)
    subprocess.run(["git", "fast-import", "--quiet"], cwd=repo, input=b"".join(commands), check=True)
    subprocess.run(["git", "checkout", "-q", "-f", "main"], cwd=repo, check=True)
    open(stamp, "w").close()
