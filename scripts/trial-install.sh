# Installs Debian packages for a trial and takes back exactly what the trial did;
# sourced by scripts/check-install.sh. apt-get and dpkg-query come from PATH, apt-get
# runs through $sudo (empty as root).
#
#   trial_check PKG...   notes the packages' states; fails when some are installed
#                        already (a trial would replace the user's copy), naming them
#                        in $trial_already
#   trial_install ARG... apt-get install ARG...; first sets the configuration file
#                        $trial_conffile aside when it is there, so the trial checks
#                        the file the package ships
#   trial_remove         takes back what trial_install did, and nothing when it was not
#                        called: purges the packages that were not installed, only
#                        removes those that were removed with their configuration
#                        kept, and puts back the configuration file as it was

trial_packages=()
trial_states=()
trial_started=0
trial_conffile=${trial_conffile:-}
trial_saved=""
trial_already=""

trial_apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@"; }

trial_check() {
  trial_packages=("$@")
  trial_states=()
  local p state there=()
  for p in "$@"; do
    state=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)
    state=${state:-not-installed}
    trial_states+=("$state")
    case $state in
      not-installed | config-files) ;;
      *) there+=("$p") ;;
    esac
  done
  trial_already="${there[*]}"
  [ ${#there[@]} -eq 0 ]
}

trial_install() {
  trial_started=1
  if [ -n "$trial_conffile" ] && [ -e "$trial_conffile" ]; then
    trial_saved="$trial_conffile.saved-by-check-install"
    $sudo mv "$trial_conffile" "$trial_saved" || return 1
  fi
  # A package removed with its configuration kept counts a missing file as deleted by
  # the user: have it installed all the same.
  trial_apt -o Dpkg::Options::=--force-confmiss install "$@"
}

trial_remove() {
  [ "$trial_started" = 1 ] || return 0
  trial_started=0
  local i purge=() remove=() status=0
  for i in "${!trial_packages[@]}"; do
    if [ "${trial_states[$i]}" = config-files ]; then
      remove+=("${trial_packages[$i]}")
    else
      purge+=("${trial_packages[$i]}")
    fi
  done
  if [ ${#purge[@]} -gt 0 ]; then trial_apt purge "${purge[@]}" || status=1; fi
  if [ ${#remove[@]} -gt 0 ]; then trial_apt remove "${remove[@]}" || status=1; fi
  if [ -n "$trial_saved" ]; then
    $sudo mv -f "$trial_saved" "$trial_conffile" || status=1
  elif [ -n "$trial_conffile" ] && [ "$status" = 0 ]; then
    # The user had none: a package left with its configuration kept keeps none either.
    $sudo rm -f "$trial_conffile"
  fi
  return $status
}
