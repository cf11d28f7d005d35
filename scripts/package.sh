#!/usr/bin/env bash
# Builds a Release and makes the Debian package of the program with CPack: the program folder
# under /opt/quillmark, links in /usr/bin, the desktop entry, icons, manuals, completion and
# software-centre description under /usr/share. The package's path is the last line printed.
#   bash scripts/package.sh [BUILD-FOLDER]     (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh dpkg-dev
build=${1:-build/package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMK_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/ \
  -DQMK_PROGRAM_DIR=opt/quillmark -DQMK_SHARE_DIR=usr/share -DQMK_BIN_DIR=usr/bin >/dev/null
cmake --build "$build"
rm -rf "$build/deb"
(cd "$build" && cpack -G DEB -B "$PWD/deb" >/dev/null)
realpath "$build"/deb/quillmark_*.deb
