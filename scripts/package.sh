#!/usr/bin/env bash
# Builds a Release and makes the Debian package of the program with CPack: the program folder
# under /opt/quillmark, links in /usr/bin, the desktop entry, icons, manuals, completion and
# software-centre description under /usr/share. The package's path is the last line printed.
#   bash scripts/package.sh [BUILD-FOLDER]     (default build/package)
# One run at a time per folder: a second one waits for the first and then takes its package
# (scripts/test.sh starts one beside its own build, and tst_Package's run takes what it made).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh dpkg-dev
command -v rsvg-convert >/dev/null ||
  { echo "package: rsvg-convert makes the icon's pictures the package holds; install it (Debian's librsvg2-bin)" >&2; exit 1; }
build=${1:-build/package}
mkdir -p "$build"
exec 9>"$build/.package.lock"
flock 9
# The package of the last run stands when no source changed and nothing was built since:
# scripts/test.sh's run beside the test build made it moments before tst_Package asks for it.
made=("$build"/deb/quillmark_*.deb)
if [ -f "${made[0]}" ] && [ "${made[0]}" -nt "$build/.ninja_log" ]; then
  changed=$(find "$PWD" \( -path "$PWD/.git" -o -path "$PWD/build" -o -path "$(realpath "$build")" \) -prune \
    -o -newer "${made[0]}" -type f -print -quit)
  [ -n "$changed" ] || { realpath "${made[0]}"; exit 0; }
fi
# Only what the package holds is built: no tests. Batches of sources as in the test build.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DQMK_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/ -DQMK_PROGRAM_DIR=opt/quillmark -DQMK_SHARE_DIR=usr/share -DQMK_BIN_DIR=usr/bin >/dev/null
# The help pictures follow only the windows' own sources in a working build; a package renders them
# anew, so that figures the store or the counters draw are never stale in it.
rm -f "$build/help.stamp"
cmake --build "$build"
rm -rf "$build/deb"
(cd "$build" && cpack -G DEB -B "$PWD/deb" >/dev/null)
realpath "$build"/deb/quillmark_*.deb
