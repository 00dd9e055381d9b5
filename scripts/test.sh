#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the normal build: unit, component and end-to-end tests (ctest, two at a time);
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build: the unit and library tests;
#   3. a libFuzzer build (clang): every fuzz target, briefly, on its committed seeds.
# Set VESTREL_QUICK=1 to run only stage 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

jobs=$(nproc)
status=0

# Prints those of the named targets that the build folder $1 defines.
existing_targets() {
  local dir=$1; shift
  local t
  for t in "$@"; do
    if ninja -C "$dir" -t query "$t" >/dev/null 2>&1; then echo "$t"; fi
  done
}

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600) || status=1

# The Debian packages, installed on this machine: build them, check them (lintian,
# desktop entry, metainfo), install them, try the installed program, library and tools,
# remove them (also on failure). Runs apt-get as root, or through sudo.
if [ "${VESTREL_QUICK:-0}" != 1 ]; then
  echo "== packages (build, install, check, remove)"
  scripts/check-install.sh || status=1
fi

if [ "${VESTREL_QUICK:-0}" != 1 ]; then
  echo "== sanitizer build (address, undefined)"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESTREL_SANITIZE=ON \
        -DVESTREL_BENCH=OFF >/dev/null
  # Only what the stage runs: every unit test, and the tools they start.
  cmake --build build-asan -j "$jobs" --target vestrel_unit_tests $(existing_targets build-asan stove-sim fxproxy devsim)
  echo "== sanitizer tests (unit and library)"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
     ctest -j "$jobs" -L 'unit' --output-on-failure --timeout 900) || status=1

  echo "== fuzz build (libFuzzer)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVESTREL_FUZZ=ON -DVESTREL_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target vestrel_fuzz_targets
  echo "== fuzz targets (short runs on the seed corpus)"
  (cd build-fuzz && ctest -j "$jobs" -L fuzz --output-on-failure) || status=1
fi

exit $status
