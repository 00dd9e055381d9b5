#!/usr/bin/env bash
# Installs, from Debian 12 packages, the programs the graph benchmark compares against
# (kst2 from package kst; gnuplot comes with install-deps.sh). Only the benchmark needs
# them, so the build and the tests do without. Runs as root, or through sudo.
set -euo pipefail

packages=(kst gnuplot-nox)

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
