#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for SECONDS (default 600). Inputs that found a fault land in fuzz/artifacts/; keep them
# as regression tests.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("${@:-fuzz_counters fuzz_extlist fuzz_fingerprint fuzz_ignore fuzz_ini fuzz_strip fuzz_todolist}")
bash scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQMK_FUZZ=ON -DQMK_TESTS=OFF >/dev/null
cmake --build build/fuzz --target ${targets[*]}
mkdir -p fuzz/artifacts
for t in ${targets[*]}; do
  mkdir -p "fuzz/corpus/$t"
  seeds=()
  [ -d "fuzz/seeds/$t" ] && seeds=("fuzz/seeds/$t")
  [ "$t" = fuzz_counters ] && seeds=(tests/data) # the counters' own fixtures
  echo "== $t for ${seconds}s"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build/fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="fuzz/artifacts/$t-" -print_final_stats=1 "fuzz/corpus/$t" "${seeds[@]}"
done
