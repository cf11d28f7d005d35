#!/usr/bin/env bash
# Fails when a C++ source is not formatted as .clang-format says; `clang-format -i FILE` fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The counters' fixtures are files to count, laid out as the code they stand for.
git ls-files -z -- '*.cpp' '*.h' ':!tests/data/*' | xargs -0 clang-format --dry-run --Werror
echo "Format: every source is formatted"
