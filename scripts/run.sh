#!/usr/bin/env bash
# Installs what is missing, builds the programs, stages the program folder and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMK_TESTS=OFF
cmake --build build/release
cmake --install build/release --prefix build/program
exec build/program/quillmark --help
