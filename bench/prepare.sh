#!/usr/bin/env bash
# Shared start of the benchmarks: installs the Debian packages named as arguments when missing,
# and builds the programs in Release into build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh "$@"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMK_TESTS=OFF >/dev/null
cmake --build build/bench
