#!/usr/bin/env bash
# Builds the tests of the count run (also with its progress window), the modification check (also
# as the main window starts it), the scan, the store, the history import (its pooled Git readers
# and the thread that prepares commits), the Settings dialog (its connection test and history copy
# threads) and the command line (a count beside its scan, JSON made on two threads) with
# ThreadSanitizer and runs them; any report of a race or a deadlock fails the script.
#
# Qt is not built with ThreadSanitizer, so accesses made inside Qt (its thread pool, its wait
# conditions, the test library's watchdog) cannot be checked: ignore_noninstrumented_modules keeps
# them out of the reports, while every access of this project's code is checked. The tool cannot
# see how Qt's event queue orders two threads either, which is why this project hands results
# between its threads under standard locks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
tests=(tst_CountRun tst_SourceScan tst_Store tst_MainWindow tst_UiFoundation tst_GitHistory tst_HistoryImport
  tst_SettingsDialog tst_QuillmarkCli)
# Batches of sources and line tables only, as in scripts/test.sh: reports still name file and line.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_UNITY_BUILD=ON \
  -DQMK_TSAN=ON >/dev/null
cmake --build build/tsan --target "${tests[@]}"
# The tests start other programs (the command line, git, a PostgreSQL server) through QProcess;
# ThreadSanitizer would end such a child, forked from a process with threads, as soon as a thread
# starts in it before it runs the program: die_after_fork=0 lets it go on.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 die_after_fork=0"
ctest --test-dir build/tsan --output-on-failure -R "^($(IFS='|'; echo "${tests[*]}"))\$"
