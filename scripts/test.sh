#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test through CTest.
# Arguments go to CTest: `bash scripts/test.sh -L unit`, `bash scripts/test.sh -R '^tst_Store$'`.
set -euo pipefail
cd "$(dirname "$0")/.."
# What only tests need: the package test's validators and dpkg-shlibdeps, LibreOffice, which
# opens the spreadsheet exports, and a PostgreSQL server with its client library; the program
# itself needs none of them.
bash scripts/deps.sh desktop-file-utils appstream dpkg-dev libreoffice-calc-nogui postgresql clang
bash scripts/check-format.sh
# glibc's malloc on transparent huge pages, keeping what it has: the compilers, LibreOffice and git
# fault far fewer pages in, and where page faults are dear (virtual machines) the build takes a
# quarter less time and LibreOffice half. The sanitized tests bring allocators of their own.
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=1000000000:glibc.malloc.top_pad=67108864
# A folder configured with another compiler starts afresh: CMake would drop the options below.
if [ -f build/test/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' build/test/CMakeCache.txt; then
  rm -rf build/test
fi
# One translation unit per batch of sixteen sources and line tables only: the build takes half the time.
# Clang compiles this unoptimised build in two thirds of GCC's time; the package is built by GCC.
cmake -S . -B build/test -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DQMK_SANITIZE=ON
# When tst_Package is among the tests, its Release build runs beside this build instead of after
# it; the test waits for that run and checks the package it made.
packaging=
if ctest --test-dir build/test -N "$@" | grep -q ' tst_Package$'; then
  setsid bash scripts/package.sh build/test/package >build/test/package.log 2>&1 &
  packaging=$!
  # A build that failed here leaves no package build running on its own.
  trap 'kill -- "-$packaging" 2>/dev/null || true' EXIT
fi
cmake --build build/test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests that wait for servers, other processes and timeouts more than they compute: more of them
# at once than there are processors. The longest start first (their COST in tests/CMakeLists.txt).
ctest --test-dir build/test --output-on-failure -j "$(($(nproc) * 2))" "$@"
