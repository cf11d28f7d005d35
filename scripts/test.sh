#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test through CTest.
# Arguments go to CTest: `bash scripts/test.sh -L unit`, `bash scripts/test.sh -R tst_Store`.
set -euo pipefail
cd "$(dirname "$0")/.."
# What only tests need: the package test's validators and dpkg-shlibdeps, LibreOffice, which
# opens the spreadsheet exports, and a PostgreSQL server with its client library; the program
# itself needs none of them.
bash scripts/deps.sh desktop-file-utils appstream dpkg-dev libreoffice-calc-nogui postgresql
bash scripts/check-format.sh
# One translation unit per batch of sources and line tables only: the build takes half the time.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_UNITY_BUILD=ON \
  -DQMK_SANITIZE=ON
cmake --build build/test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
