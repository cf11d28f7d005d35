#!/usr/bin/env bash
# Installs what is missing, builds the programs, stages the program folder (build/program),
# prepares the data folder with the installer and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMK_TESTS=OFF
cmake --build build/release
cmake --install build/release --prefix build/program
build/program/Vaultprep
cat build/program/Install.ini
if [ -x build/program/QuillmarkPro ]; then
  exec build/program/QuillmarkPro
fi
exec build/program/quillmark --help
