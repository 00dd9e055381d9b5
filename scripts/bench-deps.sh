#!/usr/bin/env bash
# Installs, from Debian 12 packages, the programs the graph benchmark compares against
# (kst2 from package kst, and gnuplot), besides what the build needs. Only the benchmark
# uses them, so the build and the tests do without. Runs as root, or through sudo.
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" kst gnuplot-nox
