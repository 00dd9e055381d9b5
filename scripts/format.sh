#!/usr/bin/env bash
# Formats C and C++ sources in place as the checkout's .clang-format says:
#   scripts/format.sh              every tracked .c, .cpp and .h file
#   scripts/format.sh FILE...      only the files named
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
style="--style=file:$root/.clang-format"

if [ $# -gt 0 ]; then
  exec clang-format -i "$style" -- "$@"
fi
cd "$root"
git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 -r clang-format -i "$style" --
