#!/usr/bin/env bash
# Soak run: the polling thread and the recorder against the simulated board for
# DURATION, with the board's faults cycling (garbled replies, silence, hang-up and
# reconnection) and one file size limit hit on the way. Prints its figures at the end
# and exits non-zero when the recording was damaged (see README.md, "Soak run").
#
#   scripts/soak.sh DURATION [--keep FILE]     DURATION: 90, 90s, 30m, 2h, 3d
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/soak.sh DURATION [--keep FILE]   (e.g. 30m, 2h, 3d)" >&2; exit 2; }
[ $# -ge 1 ] || usage
case "$1" in
  *[!0-9smhd]*|'') usage ;;
  *d) seconds=$(( ${1%d} * 86400 )) ;;
  *h) seconds=$(( ${1%h} * 3600 )) ;;
  *m) seconds=$(( ${1%m} * 60 )) ;;
  *s) seconds=${1%s} ;;
  *) seconds=$1 ;;
esac
shift

build=${VESTREL_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vestrel-soak stove-sim >/dev/null
echo "soak: $seconds s, started $(date -u '+%Y-%m-%d %H:%M:%S') UTC"
VESTREL_BIN_DIR="$(pwd)/$build/bin" QT_QPA_PLATFORM=offscreen \
  exec "$build/bin/vestrel-soak" "$seconds" "$@"
