#!/usr/bin/env bash
# Checks that the C and C++ files a change adds or modifies are formatted as the
# checkout's .clang-format says. The change: everything between a base commit and the
# working tree (files not yet added included), the base being $VESTREL_FORMAT_BASE when
# set, else HEAD~1 when there is one; without either, every tracked file is checked.
# Prints the diff formatting would make and exits 1 when a file is not formatted (2 when
# the check cannot run).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

base=${VESTREL_FORMAT_BASE:-}
if [ -z "$base" ] && git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null; then
  base=HEAD~1
fi

files=()
if [ -n "$base" ]; then
  if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    echo "check-format: no such commit: $base" >&2
    exit 2
  fi
  # A renamed file counts as added: it is checked whole.
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    git diff -z --name-only --no-renames --diff-filter=AM "$base" -- '*.c' '*.cpp' '*.h'
    git ls-files -z --others --exclude-standard -- '*.c' '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
fi

unformatted=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --style=file:.clang-format -- "$f" \
       | diff -u --label "a/$f" --label "b/$f" -- "$f" -; then
    unformatted=$((unformatted + 1))
  fi
done

if [ "$unformatted" -gt 0 ]; then
  echo "check-format: $unformatted of ${#files[@]} files are not formatted; scripts/format.sh FILE... formats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files checked, all formatted"
