#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and those given as arguments; does
# nothing when all are there.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libssl-dev libsqlcipher-dev fonts-dejavu-core fonts-wine librsvg2-bin qt6-charts-dev qt6-svg-dev libqt6opengl6-dev python3-xlrd clang-format mold git libgit2-dev libpq-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # An install cut short leaves dpkg refusing every later one until it is finished.
  dpkg --configure -a
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
