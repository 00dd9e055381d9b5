#!/usr/bin/env bash
# Installs, from Debian 12 packages, whatever the build, the tests and the demo need and
# this machine lacks, and any further packages named on the command line. Runs as root,
# or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libsodium-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev clang-format
  libmodbus-dev srecord gnuplot-nox
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core fonts-liberation2
  ccache
  lintian desktop-file-utils appstream qt6-translations-l10n
  util-linux procps bash-completion
  poppler-utils fonts-noto-core fonts-unifont
  libqt6sql6-sqlite libqt6sql6-psql postgresql
  ser2net python3-serial
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
