#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   0. the format of the C and C++ files the change touches (scripts/check-format.sh);
#   1. the normal build: unit, component and end-to-end tests (ctest, three per core);
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build: the unit and library tests;
#   3. a libFuzzer build (clang): every fuzz target, briefly, on its committed seeds;
#   4. the Debian packages: built, checked, installed, tried and removed again;
#   5. a ThreadSanitizer build: the polling-thread, status page and end-to-end tests, and
#      fxproxy's RFC 2217 lines (a thread each beside the proxy's own).
# Set VESTREL_QUICK=1 to run only stages 0 and 1; VESTREL_FORMAT_BASE=<commit> checks the
# format of everything changed since that commit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

# The five builds share one compiler cache, and so do clones in other folders: paths
# under the checkout are hashed relative to it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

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

# First, as it takes seconds: a failure is reported at the end, the other stages still run.
echo "== format (files changed since ${VESTREL_FORMAT_BASE:-HEAD~1})"
scripts/check-format.sh || status=1

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
# Three tests per core: the end-to-end tests spend nearly all their time waiting on the
# simulated board's line speed and time-outs (a whole run keeps under one core busy).
(cd build && ctest -j "$((jobs * 3))" --output-on-failure --timeout 600) || status=1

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

if [ "${VESTREL_QUICK:-0}" != 1 ]; then
  # The polling thread and the GUI thread share the port lock and the status values:
  # the tests that run both threads against the simulated board, under ThreadSanitizer.
  # fxproxy serves each RFC 2217 line on a thread of its own: its line tests start the
  # sanitized fxproxy (a report ends it with status 66, and each test checks that it
  # ended with 0), several lines at once among them.
  # Only their targets are built: about 16 minutes on two busy cores from an empty
  # compiler cache (much less from a warm one), then about 2.5 minutes of tests.
  echo "== thread sanitizer build (polling thread, status, end to end)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTREL_TSAN=ON \
        -DVESTREL_BENCH=OFF >/dev/null
  tsan_targets=(vestrel_board_tests vestrel_board_e2e_polling vestrel_board_e2e_connection
                monitor_page_test monitor_e2e_test e2e_navigation hwtest_page_e2e_test
                parameters_board_test stove-sim fxproxy fxproxy_rfc2217_test)
  cmake --build build-tsan -j "$jobs" --target $(existing_targets build-tsan "${tsan_targets[@]}")
  echo "== thread sanitizer tests"
  tsan_tests='^(PollingThread\.|vestrel_board_e2e_(polling|connection)|monitor_page_test$|monitor_e2e_test(\..*)?$|e2e_navigation(\..*)?$|hwtest_page_e2e_test$|parameters_board_test\.|FxproxyRfc2217\.|FxproxyLine\.)'
  # die_after_fork=0: the tests start stove-sim through QProcess, whose child only
  # calls exec after the fork. QT_NO_GLIB=1: Qt's own event loop instead of glib's, whose
  # allocations in Qt's pooled threads the sanitizer cannot see synchronised (glib is not
  # built with it).
  (cd build-tsan && QT_NO_GLIB=1 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/scripts/tsan.supp" \
     ctest -j "$jobs" -R "$tsan_tests" --output-on-failure --timeout 900) || status=1
fi

exit $status
