#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh), checks them (lintian, desktop entry,
# metainfo), installs them on this machine, checks the installed program, library and
# tools, and removes the packages again, also when a check fails. It removes only what
# it installed: when one of the packages is installed already it stops before anything
# (it would replace the user's copy); a package left removed with its configuration
# kept is left so again, and a configuration file the user had is put back.
#   scripts/check-install.sh          (as root, or through sudo)
# The installed program is looked at from the inside by a probe (a Qt plugin built in
# build/plugins, see vestrel/shell/tests/installprobe/probe.cpp) that it loads through
# QT_QPA_GENERIC_PLUGINS; it runs on the offscreen platform from an empty home and an
# empty working folder. Exit status 0 when every check passed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
failures=0
ok() { echo "ok: $1"; }
bad() { echo "FAILED: $1"; failures=$((failures + 1)); }
# check "what" command...: runs the command, counts a failure when it fails.
check() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }

packages=(vestrel vestrel-tools libfxcomm-dev libfxcomm1)
. scripts/trial-install.sh
trial_conffile=/etc/default/fxproxy
if ! trial_check "${packages[@]}"; then
  echo "FAILED: already installed on this machine: $trial_already"
  echo "  This check installs the packages it builds and removes them again, so it would"
  echo "  replace them. Remove them first (apt-get remove $trial_already) or run it elsewhere."
  exit 1
fi
tmp=$(mktemp -d /tmp/vestrel-install.XXXXXX)
chmod 755 "$tmp"
langdir=/usr/share/vestrel/lang
cleanup() {
  # Put the language folder back if a check moved or closed it.
  if [ -d "$tmp/lang-moved" ]; then $sudo mv "$tmp/lang-moved" "$langdir"; fi
  if [ -d "$langdir" ]; then $sudo chmod 755 "$langdir"; fi
  if [ -n "${sim:-}" ]; then kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; fi
  if [ "$trial_started" = 1 ]; then
    echo "== removing the packages this run installed"
    if ! trial_remove >/dev/null 2>&1; then
      echo "FAILED: removing the packages again"
      rm -rf "$tmp"
      exit 1
    fi
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

echo "== building the packages"
if ! scripts/package.sh; then
  echo "FAILED: scripts/package.sh"
  exit 1
fi
debs=(build/vestrel_*.deb build/vestrel-tools_*.deb build/libfxcomm1_*.deb build/libfxcomm-dev_*.deb)

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "${debs[@]}"
check "lintian reports no error" test $? -eq 0
echo "== desktop entry and metainfo"
check "desktop-file-validate" desktop-file-validate packaging/it.torvell.Vestrel.desktop
check "appstreamcli validate" appstreamcli validate --no-net packaging/it.torvell.Vestrel.metainfo.xml

echo "== installing"
if ! trial_install ./build/*.deb; then
  echo "FAILED: apt-get install ./build/*.deb"
  exit 1
fi

version=$(sed -n 's/^project(Vestrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$(vestrel --version 2>&1)
check "vestrel --version prints the version ($out)" grep -q "^Vestrel $version" <<<"$out"
vestrel --no-such-option >"$tmp/out" 2>&1
check "an unknown option ends with status 2" test $? -eq 2
check "  and names the option" grep -q "no-such-option" "$tmp/out"
vestrel --port COM17 >"$tmp/out" 2>&1
check "a wrong port ends with status 2" test $? -eq 2
vestrel --help >"$tmp/out" 2>&1
check "vestrel --help shows --port" grep -q -- "--port" "$tmp/out"
for tool in fxproxy stove-sim; do
  check "$tool --help runs from the package" "$tool" --help
  check "$tool is the packaged one" test "$(command -v $tool)" = /usr/bin/$tool
  check "$tool has a manual page" test -f /usr/share/man/man1/$tool.1.gz
done
check "vestrel has a manual page" test -f /usr/share/man/man1/vestrel.1.gz
echo "== vestrel-cli"
check "vestrel-cli is the packaged one" test "$(command -v vestrel-cli)" = /usr/bin/vestrel-cli
check "vestrel-cli has a manual page" test -f /usr/share/man/man1/vestrel-cli.1.gz
out=$(vestrel-cli --help 2>&1)
check "vestrel-cli --help names its commands" grep -q "params write" <<<"$out"
out=$(vestrel-cli params write --help 2>&1)
check "vestrel-cli params write --help names its options" grep -q -- "--only-differences" <<<"$out"
vestrel-cli frobnicate >"$tmp/out" 2>&1
check "vestrel-cli: an unknown command ends with status 2" test $? -eq 2
check "vestrel-cli has its bash completion" test -f /usr/share/bash-completion/completions/vestrel-cli
if [ -f /usr/share/bash-completion/bash_completion ]; then
  out=$(bash -c '. /usr/share/bash-completion/bash_completion
    . /usr/share/bash-completion/completions/vestrel-cli
    COMP_WORDS=(vestrel-cli params w); COMP_CWORD=2; COMP_LINE="vestrel-cli params w"; COMP_POINT=${#COMP_LINE}
    _vestrel_cli; echo "${COMPREPLY[*]}"')
  check "  and it completes a command ($out)" test "$out" = write
fi
check "the installed desktop entry is valid" desktop-file-validate /usr/share/applications/it.torvell.Vestrel.desktop
check "the installed metainfo is valid" appstreamcli validate --no-net /usr/share/metainfo/it.torvell.Vestrel.metainfo.xml
check "the menu icon (SVG)" test -s /usr/share/icons/hicolor/scalable/apps/vestrel.svg
check "the menu icon (48x48 PNG)" test -s /usr/share/icons/hicolor/48x48/apps/vestrel.png
check "the fxproxy service is installed" test -f /lib/systemd/system/fxproxy.service
check "  and not enabled" test ! -e /etc/systemd/system/multi-user.target.wants/fxproxy.service
check "  and listens on the loopback address by default" grep -q '^FXPROXY_LISTEN=127.0.0.1$' /etc/default/fxproxy
check "  and passes its allow list" grep -q -- '--allow ${FXPROXY_ALLOW}' /lib/systemd/system/fxproxy.service
check "  and its RFC 2217 lines" grep -q -- '--rfc2217 ${FXPROXY_RFC2217}' /lib/systemd/system/fxproxy.service
check "  and its unit is sound (systemd-analyze verify)" systemd-analyze verify --man=no /lib/systemd/system/fxproxy.service
# What the service starts, with its environment file (on a free port: 1996 may be in use).
out=$( (set -a; . /etc/default/fxproxy; set +a
        timeout 2 fxproxy --listen "$FXPROXY_LISTEN" --port 0 --allow "$FXPROXY_ALLOW" \
          --rfc2217 "$FXPROXY_RFC2217" 2>/dev/null) | head -n 1)
check "  fxproxy starts with the service's settings ($out)" grep -q '^LISTENING [0-9]' <<<"$out"

# --- the installed program, from the inside ------------------------------------------
plugins="$tmp/plugins"
mkdir -p "$plugins/generic" "$tmp/out.d"
cp build/plugins/generic/libvestrelprobe.so "$plugins/generic/"
chmod -R a+rX "$plugins"
chmod 777 "$tmp/out.d"
# Line n (from 0) of a shipped language file: the text after the last ";".
text_of() { sed -n "$(($2 + 1))p" "$langdir/$1.lng" | sed 's/.*;//'; }
# run NAME HOME [as-user...] -- [vestrel arguments]: starts the installed program with
# the probe from an empty working folder; the report lands in $tmp/out.d/NAME.
run() {
  local name=$1 home=$2; shift 2
  local user=()
  while [ "$1" != "--" ]; do user+=("$1"); shift; done
  shift
  local work="$tmp/work-$name" runtime="$tmp/runtime-$name"
  mkdir -p "$work" "$home" "$runtime"; chmod 777 "$work"; chmod 700 "$runtime"
  if [ ${#user[@]} -gt 0 ]; then chown nobody "$runtime"; fi
  (cd "$work" && timeout 150 "${user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" \
      QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=vestrelprobe \
      VESTREL_PROBE_REPORT="$tmp/out.d/$name" XDG_RUNTIME_DIR="$runtime" \
      /usr/bin/vestrel "$@" >"$tmp/out.d/$name.log" 2>&1)
  check "$name: the program ran and ended normally" test $? -eq 0
  check "$name: nothing written in the working folder" test -z "$(ls -A "$work")"
  if grep -q '^error=' "$tmp/out.d/$name" 2>/dev/null; then
    bad "$name: $(grep '^error=' "$tmp/out.d/$name")"
  fi
}
# value NAME KEY: a line of a report.
value() { sed -n "s/^$2=//p" "$tmp/out.d/$1"; }
expect() { # expect NAME KEY VALUE
  local got; got=$(value "$1" "$2")
  if [ "$got" = "$3" ]; then ok "$1: $2 is '$3'"; else bad "$1: $2 is '$got', not '$3'"; fi
}

echo "== the installed program: empty home, empty working folder"
home="$tmp/home"; mkdir -p "$home"
run fresh "$home" --
english=$(text_of English 1); italian=$(text_of Italiano 1)
# Every language file of the source tree is shipped, and listed on the setup page.
shipped=$(cd lang && ls -- *.lng | sed 's/\.lng$//' | LC_ALL=C sort -f | paste -sd,)
expect fresh title "Vestrel $(vestrel --version | cut -d' ' -f2-)"
expect fresh startup.message ""
expect fresh languages "$shipped"
expect fresh setup.before "${english^^}"
expect fresh cwd "$home/Vestrel"
for d in par log fw; do check "fresh: ~/Vestrel/$d created" test -d "$home/Vestrel/$d"; done
expect fresh dialog.before.dir "$home/Vestrel/log"
expect fresh setup.after "${italian^^}"
expect fresh quit.text "$(text_of Italiano 159)"
check "fresh: Qt's Yes and No in Italian ($(value fresh quit.buttons))" \
  test "$(value fresh quit.buttons)" = "&Sì|&No"
check "fresh: Qt's file dialog in Italian ($(value fresh dialog.after.lookin))" \
  test "$(value fresh dialog.after.lookin)" = "Cerca in:"
expect fresh quit.no.keeps yes

echo "== a translator's own file comes before the shipped one"
mkdir -p "$home/.local/share/vestrel/lang"
sed '2s/.*/1;Mia prova/' "$langdir/Italiano.lng" >"$home/.local/share/vestrel/lang/Italiano.lng"
# The stored language is Italiano now.
run own "$home" --
expect own setup.before "MIA PROVA"
expect own languages "$shipped"

# Bad input. The checks that need a user without the superuser's rights run as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi

echo "== a recording that does not exist"
run norecording "$tmp/home" -- "$tmp/absent.csv"
check "norecording: says so" grep -q "absent.csv" <<<"$(value norecording startup.message)"
check "norecording: the program still starts" test -n "$(value norecording title)"

echo "== a home folder that cannot be written"
rohome="$tmp/rohome"; mkdir -p "$rohome"; chmod 555 "$rohome"
run readonly "$rohome" "${as_user[@]}" --
check "readonly: says the folder cannot be made" grep -q "$rohome/Vestrel" <<<"$(value readonly startup.message)"
check "readonly: the program still starts" test "$(value readonly setup.before)" = "${english^^}"
check "readonly: nothing was created" test -z "$(ls -A "$rohome")"

echo "== the shipped language files unreadable, then missing"
mkdir -p "$tmp/home-unreadable"; chmod 777 "$tmp/home-unreadable"
$sudo chmod 700 "$langdir"
run unreadable "$tmp/home-unreadable" "${as_user[@]}" --
$sudo chmod 755 "$langdir"
$sudo mv "$langdir" "$tmp/lang-moved"
run missing "$tmp/home-missing" --
$sudo mv "$tmp/lang-moved" "$langdir"
for name in unreadable missing; do
  check "$name: says no language file was found" grep -q "$langdir" <<<"$(value $name startup.message)"
  expect $name setup.before "SETUP" # the built-in English texts
  expect $name languages ""
done

# --- the link library: the example built against the installed package -------------
echo "== fxcomm example against the installed library"
cc -Wall -o "$tmp/identify-pkgconfig" fxcomm/examples/identify.c $(pkg-config --cflags --libs fxcomm)
check "built with pkg-config" test -x "$tmp/identify-pkgconfig"
cmake -S fxcomm/examples -B "$tmp/example" >/dev/null && cmake --build "$tmp/example" >/dev/null
check "built with CMake (find_package(fxcomm))" test -x "$tmp/example/identify"
for exe in "$tmp/identify-pkgconfig" "$tmp/example/identify"; do
  check "$(basename "$exe") uses the installed library" \
    grep -Eq "libfxcomm.so.1 => /(usr/)?lib/$(gcc -print-multiarch)/libfxcomm.so.1" <<<"$(ldd "$exe")"
done
stove-sim --model UNDA --link "$tmp/stove" --log "$tmp/stove.log" >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$tmp/stove" ] && break; sleep 0.05; done
for exe in "$tmp/identify-pkgconfig" "$tmp/example/identify"; do
  out=$(FXCOMM_COM1="$tmp/stove" "$exe" 1 2>&1)
  check "$(basename "$exe") asks the simulated board for its model ($out)" grep -q "UNDA" <<<"$out"
done
# The installed vestrel-cli on the same board, from an empty home and working folder.
clihome="$tmp/clihome"; cliwork="$tmp/cliwork"; mkdir -p "$clihome" "$cliwork"
out=$(cd "$cliwork" && env -i PATH=/usr/bin:/bin HOME="$clihome" vestrel-cli --port "$tmp/stove" --json identify 2>&1)
check "vestrel-cli identifies the simulated board ($out)" grep -q '"model":"UNDA"' <<<"$out"
(cd "$cliwork" && env -i PATH=/usr/bin:/bin HOME="$clihome" vestrel-cli --port "$tmp/stove" --speed 19200 --delay 10 \
   params get PG1 >"$tmp/out" 2>&1)
check "vestrel-cli reads a parameter ($(cat "$tmp/out"))" grep -q '^PG1=18$' "$tmp/out"
check "  working in the user's folder, not where it was started" test -z "$(ls -A "$cliwork")"
kill "$sim"; wait "$sim" 2>/dev/null; sim=""
vestrel-cli --port "$tmp/stove" identify >"$tmp/out" 2>&1
check "vestrel-cli: a port that is not there ends with status 3" test $? -eq 3

echo "== $failures failed check(s)"
[ "$failures" -eq 0 ]
