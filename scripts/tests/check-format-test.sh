#!/usr/bin/env bash
# scripts/check-format.sh in a scratch repository: which files it checks (the change
# since the base, new files included, ignored and deleted ones not), what it prints and
# its exit status.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

git init -q .
git config user.email test@example.invalid
git config user.name test
mkdir scripts
cp "$here/scripts/check-format.sh" scripts/
cp "$here/.clang-format" .
printf 'ignored/\n' > .gitignore
bad='int  f( int x ){return x;}'
good=$(printf '%s\n' "$bad" | clang-format --style=file:.clang-format --assume-filename=x.cpp)

failures=0
# expect STATUS "what" [VAR=value...]: runs the check; the output must name exactly the
# files given in $names (space-separated) as unformatted.
expect() {
  local status=$1 what=$2; shift 2
  local out rc
  out=$(env "$@" scripts/check-format.sh 2>&1); rc=$?
  local named
  named=$(printf '%s\n' "$out" | sed -n 's|^--- a/||p' | sort | tr '\n' ' ')
  if [ "$rc" != "$status" ] || [ "$named" != "${names:-}" ]; then
    echo "FAIL: $what: status $rc (wanted $status), files [$named] (wanted [${names:-}])"
    printf '%s\n' "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

# One commit: every tracked file is checked.
printf '%s\n' "$good" > a.cpp
printf '%s\n' "$bad" > notes.txt
git add -A && git commit -qm one
names='' expect 0 "first commit, formatted (a text file is not checked)"
printf '%s\n' "$bad" > a.cpp && git commit -qam two-bad
names='a.cpp ' expect 1 "a modified file that is not formatted"
git reset -q --hard HEAD~1

# Later commits: only what changed since HEAD~1 (or the base given).
printf '%s\n' "$bad" > old.h && git add old.h && git commit -qm old-unformatted
printf '%s\n' "$good" > new.c && git add new.c && git commit -qm new-formatted
names='' expect 0 "an untouched unformatted file is left alone"
names='old.h ' expect 1 "an older base takes in older changes" VESTREL_FORMAT_BASE=HEAD~2
names='' expect 0 "nothing changed since the base" VESTREL_FORMAT_BASE=HEAD
printf '%s\n' "$bad" > new.c
names='new.c ' expect 1 "a change not yet committed" VESTREL_FORMAT_BASE=HEAD
git checkout -q new.c
mkdir -p ignored sub
printf '%s\n' "$bad" > ignored/x.cpp
printf '%s\n' "$bad" > sub/fresh.cpp
names='sub/fresh.cpp ' expect 1 "a new file not yet added; an ignored one is not checked"
rm -rf sub
git mv old.h moved.h
names='moved.h ' expect 1 "a file moved without a change is checked whole" VESTREL_FORMAT_BASE=HEAD
git reset -q --hard HEAD
git rm -q old.h
names='' expect 0 "a deleted file"
git reset -q --hard HEAD
names='' expect 2 "a base that does not exist" VESTREL_FORMAT_BASE=no-such-commit

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
