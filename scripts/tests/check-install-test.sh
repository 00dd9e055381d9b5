#!/usr/bin/env bash
# What scripts/check-install.sh takes back after its trial installation, against a fake
# package manager (apt-get and dpkg-query on PATH keep their package states in a
# folder; nothing of the machine's own packages is looked at or touched): it removes
# exactly what it installed, keeps the user's own installed copy and configuration
# file, and removes nothing when it stops before installing.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fake=$work/bin db=$work/db log=$work/log
mkdir -p "$fake" "$db"
export FAKE_DB=$db FAKE_LOG=$log FAKE_CONFFILE=$work/etc/fxproxy
mkdir -p "$work/etc"
cat >"$fake/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT PKG: the state kept in $FAKE_DB, status 1 for an unknown one.
pkg=${!#}
if [ -f "$FAKE_DB/$pkg" ]; then cat "$FAKE_DB/$pkg"; else echo "no packages found matching $pkg" >&2; exit 1; fi
EOF
cat >"$fake/apt-get" <<'EOF'
#!/usr/bin/env bash
# install ./x_VERSION.deb... / purge PKG... / remove PKG...; vestrel-tools owns the
# configuration file $FAKE_CONFFILE. Like dpkg, an install finding a file it did not
# expect asks (and fails without a terminal), and one whose package kept its
# configuration leaves a missing file missing unless --force-confmiss.
echo "apt-get $*" >>"$FAKE_LOG"
confmiss=0 command="" names=()
for a in "$@"; do
  case $a in
    *--force-confmiss) confmiss=1 ;;
    -*) ;;
    install | purge | remove) command=$a ;;
    *) a=${a##*/}; names+=("${a%%_*}") ;;
  esac
done
for p in "${names[@]}"; do
  state=$(cat "$FAKE_DB/$p" 2>/dev/null || echo not-installed)
  case $command in
    install)
      if [ "$p" = vestrel-tools ]; then
        if [ -e "$FAKE_CONFFILE" ] && [ "$state" != installed ]; then
          echo "conffile prompt for $FAKE_CONFFILE: end of file on stdin" >&2; exit 1
        fi
        if [ "$state" = not-installed ] || [ "$confmiss" = 1 ]; then echo shipped >"$FAKE_CONFFILE"; fi
      fi
      echo installed >"$FAKE_DB/$p" ;;
    purge)
      rm -f "$FAKE_DB/$p"
      if [ "$p" = vestrel-tools ]; then rm -f "$FAKE_CONFFILE"; fi ;;
    remove)
      if [ "$state" = installed ]; then echo config-files >"$FAKE_DB/$p"; fi ;;
  esac
done
[ "${FAKE_INSTALL_FAILS:-0}" = 1 ] && [ "$command" = install ] && exit 100
exit 0
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$fake/sudo"
chmod +x "$fake"/*
export PATH="$fake:$PATH"

packages=(vestrel vestrel-tools libfxcomm-dev libfxcomm1)
debs=(./build/vestrel_1_amd64.deb ./build/vestrel-tools_1_amd64.deb ./build/libfxcomm-dev_1_amd64.deb
  ./build/libfxcomm1_1_amd64.deb)
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
# start "STATES" "CONFFILE": the four packages' states before (one word each, - for
# unknown) and the configuration file's content (- for none).
start() {
  rm -f "$db"/* "$log" "$FAKE_CONFFILE" "$FAKE_CONFFILE".*
  touch "$log"
  local states=($1) i
  for i in "${!packages[@]}"; do
    if [ "${states[$i]}" != - ]; then echo "${states[$i]}" >"$db/${packages[$i]}"; fi
  done
  if [ "$2" != - ]; then echo "$2" >"$FAKE_CONFFILE"; fi
}
# expect "what" "STATES" "CONFFILE": the states and the file afterwards, and no file
# left beside it.
expect() {
  local got=() p
  for p in "${packages[@]}"; do got+=("$(cat "$db/$p" 2>/dev/null || echo -)"); done
  local file; file=$(cat "$FAKE_CONFFILE" 2>/dev/null || echo -)
  local extra; extra=$(ls "$FAKE_CONFFILE".* 2>/dev/null)
  if [ "${got[*]}" != "$2" ] || [ "$file" != "$3" ] || [ -n "$extra" ]; then
    fail "$1: packages [${got[*]}] (wanted [$2]), file '$file' (wanted '$3') ${extra:+, left beside it: $extra}"
    sed 's/^/    /' "$log"
  else
    echo "ok: $1"
  fi
}

# --- the whole script, stopping before it installs ----------------------------------
# A copy of the scripts with a package build that fails (and so never goes further).
mkdir -p "$work/tree/scripts"
cp "$here"/scripts/*.sh "$work/tree/scripts/"
printf '#!/bin/sh\necho "package.sh" >>"$FAKE_LOG"\nexit 1\n' >"$work/tree/scripts/package.sh"
# The script's configuration file is the machine's: those cases must not reach it.
run_script() { bash "$work/tree/scripts/check-install.sh" >"$work/out" 2>&1; }

start "- - - -" -
run_script
status=$?
if [ "$status" = 0 ] || grep -q "^apt-get" "$log"; then
  fail "a build that fails: status $status, and the package manager was asked:"
  sed 's/^/    /' "$log"
else
  echo "ok: a build that fails removes nothing"
fi

start "installed installed installed installed" mine
run_script
status=$?
if [ "$status" = 0 ] || [ -s "$log" ] || ! grep -q "already installed.*vestrel vestrel-tools" "$work/out"; then
  fail "packages installed already: status $status, output and calls:"
  sed 's/^/    /' "$work/out" "$log"
else
  echo "ok: packages installed already stop it before anything, named"
fi
expect "  and stay as they were" "installed installed installed installed" mine

start "- - - config-files" -
run_script
if grep -q "already installed" "$work/out"; then
  fail "a package removed with its configuration kept counts as installed"
else
  echo "ok: a package removed with its configuration kept does not count as installed"
fi

# --- installing and taking back ------------------------------------------------------
# trial STATES CONFFILE [VAR=value...]: checks, installs and removes as the script does.
trial() {
  start "$1" "$2"
  (
    shift 2
    for assignment in "$@"; do export "${assignment?}"; done
    sudo=""
    . "$here/scripts/trial-install.sh"
    trial_conffile=$FAKE_CONFFILE
    trial_check "${packages[@]}" || exit 1
    trial_install "${debs[@]}"
    if [ "$(cat "$FAKE_CONFFILE" 2>/dev/null)" != shipped ]; then echo "not the shipped file" >>"$FAKE_LOG"; fi
    trial_remove
  ) || fail "trial with [$1] and file '$2' failed"
  if grep -q "not the shipped file" "$log"; then fail "the trial did not get the shipped file ([$1], '$2')"; fi
}

trial "- - - -" -
expect "nothing there before: all purged" "- - - -" -
trial "- - - -" - FAKE_INSTALL_FAILS=1
expect "an installation that fails half-way: what it installed is purged" "- - - -" -
trial "- config-files - -" mine
expect "removed with its configuration kept: removed so again, the user's file back" "- config-files - -" mine
trial "- config-files - -" -
expect "removed with its configuration file deleted: left without it again" "- config-files - -" -
trial "- - - -" mine
expect "a file of the user's that no package owns: back, the packages purged" "- - - -" mine
# Nothing to take back before an installation.
start "- config-files - -" mine
(sudo="" && . "$here/scripts/trial-install.sh" && trial_conffile=$FAKE_CONFFILE &&
  trial_check "${packages[@]}" && trial_remove)
if [ -s "$log" ]; then fail "trial_remove without trial_install called the package manager"; else
  echo "ok: nothing taken back before an installation"; fi
expect "  and nothing changed" "- config-files - -" mine

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
