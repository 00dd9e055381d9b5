#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated board on a pseudo-terminal,
# points COM1 at it and starts the program. When the program ends, the board stops.
#
#   scripts/run.sh                  a SOLIS board
#   scripts/run.sh --model UNDA     another model (SOLIS, UNDA, VENTO-DUCT)
#   FXCOMM_COM1=/dev/ttyUSB0 scripts/run.sh --real   a real board, no simulator
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vestrel stove-sim

model=SOLIS
real=0
while [ $# -gt 0 ]; do
  case "$1" in
    --model) model="$2"; shift 2 ;;
    --real) real=1; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

if [ "$real" = 0 ]; then
  link="${XDG_RUNTIME_DIR:-/tmp}/vestrel-sim-$$"
  build/bin/stove-sim --model "$model" --link "$link" --log build/stove-sim.log &
  sim=$!
  trap 'kill $sim 2>/dev/null || true; rm -f "$link"' EXIT
  # Wait (at most 5 s) until the simulator has made its pseudo-terminal and the link.
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.05; done
  if [ ! -e "$link" ]; then
    echo "the simulated board did not start (see build/stove-sim.log)" >&2
    exit 1
  fi
  export FXCOMM_COM1="$link"
  echo "Simulated $model board on $link (COM1); its log is build/stove-sim.log"
fi

# The program finds its folders lang, par, fw and log in the working folder.
mkdir -p par fw log
build/bin/vestrel
