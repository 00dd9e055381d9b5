#!/usr/bin/env bash
# Runs every libFuzzer target for longer than the test stage does:
#   scripts/fuzz.sh [seconds per target]   (default 300)
# Builds them with clang in build-fuzz, starts each on its committed seeds and keeps
# what it finds in build-fuzz/corpus/<target>/ (crashes land in build-fuzz/crashes/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVESTREL_FUZZ=ON -DVESTREL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target vestrel_fuzz_targets

mkdir -p build-fuzz/crashes
status=0
# Each fuzz test's command line names its program and seed folder.
while IFS=$'\t' read -r name program seeds; do
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  echo "== $name ($seconds s)"
  args=("$work")
  [ -n "$seeds" ] && [ -d "$seeds" ] && args+=("$seeds")
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build-fuzz/crashes/"$name"- -print_final_stats=1 "${args[@]}" \
      2>&1 | tail -n 12 || status=1
done < <(cd build-fuzz && ctest -L fuzz --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t["command"]
    seeds = cmd[-1] if not cmd[-1].startswith("-") else ""
    print(t["name"], cmd[0], seeds, sep="\t")
')
exit $status
