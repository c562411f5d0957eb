#!/usr/bin/env bash
# Installs, removes and purges the Debian packages for real, inside a private mount namespace
# whose /usr, /etc and /var are overlays: the machine's own stay untouched. Checks that the
# library's package registers the server in the system-wide classes root, so that Python finds it
# by ProgID without quendrik; that the Python examples run from where the package puts them, as
# the README says; that removing quendrik keeps the registration while the library stays; that
# purging the module after root imported it leaves none of its files or folders; that removing
# the library takes the registration away; and that the printer application's service is enabled
# on install and forgotten on purge, with the server's state, and reaches systemd only where it
# runs: started on install, restarted on upgrade, stopped on removal.
#   unshare -m dpkg_cycle.sh WORK_DIR DEB...
set -euo pipefail
work=$1
shift
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for d in usr etc var; do
  mkdir -p "$work/$d/upper" "$work/$d/work"
  mount -t overlay overlay \
    -o "lowerdir=/$d,upperdir=$work/$d/upper,workdir=$work/$d/work" "/$d"
done
# The machine's systemd, if one runs, is hidden: the maintainer scripts find none. What they ask
# of systemd goes to stubs that note it; systemctl --root, which only edits files, runs.
if [ -d /run/systemd/system ]; then
  mount -t tmpfs tmpfs /run/systemd
fi
systemd_log=$work/systemd.log
mkdir -p "$work/stubs"
printf '#!/bin/sh\necho "systemctl $*" >>"%s"\n%s\n' "$systemd_log" \
  'case "$1" in --root=*) exec /usr/bin/systemctl "$@" ;; esac' >"$work/stubs/systemctl"
printf '#!/bin/sh\necho "deb-systemd-invoke $*" >>"%s"\n' "$systemd_log" \
  >"$work/stubs/deb-systemd-invoke"
chmod +x "$work/stubs/systemctl" "$work/stubs/deb-systemd-invoke"
: >"$systemd_log"
export PATH=$work/stubs:$PATH

mkdir -p "$work/home"
export HOME=$work/home QUENDRIK_UI=headless
unset QUENDRIK_REGISTRY XDG_CONFIG_DIRS LD_LIBRARY_PATH PYTHONPATH PYTHONDONTWRITEBYTECODE

root=/etc/xdg/Morvexant/ClassesRoot.ini
library=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libcorvantile.so.1
declare -A deb=()
for file in "$@"; do deb[$(dpkg-deb -f "$file" Package)]=$file; done
has_python=false
[ -n "${deb[python3-corvantile]:-}" ] && has_python=true

# dpkg ACTION LOG PACKAGE...: the packages' files (-i) or names (-r, -P).
run_dpkg() {
  local action=$1 log=$2
  shift 2
  local args=()
  for p in "$@"; do
    if [ "$action" = -i ]; then args+=("${deb[$p]}"); else args+=("$p"); fi
  done
  dpkg "$action" "${args[@]}" >"$work/$log.log" 2>&1 ||
    { cat "$work/$log.log" >&2; fail "dpkg $action $*"; }
}
registered() { [ -f "$root" ] && grep -qF "InprocServer32\\Default=$library" "$root"; }
unit=corvantile-printer-app.service
# What the maintainer scripts asked of systemd since the last call, systemctl --root left out.
systemd_calls() {
  grep -v -- '^systemctl --root=' "$systemd_log" || true
  : >"$systemd_log"
}
expect_call() {  # what, call
  local calls
  calls=$(systemd_calls)
  grep -qxF -- "$2" <<<"$calls" || fail "$1 did not call $2 but: $calls"
}
# The width of a label made through Python's Dispatch by ProgID.
python_width() {
  /usr/bin/python3 -c 'import corvantile
label = corvantile.Dispatch("Corvantile.LabelImage")
label.BeginLabel(58, 40)
print(label.Width)' 2>&1
}

first=(libcorvantile1)
$has_python && first+=(python3-corvantile)
run_dpkg -i install "${first[@]}"
registered || fail "installing ${first[*]} registered no $library in $root: $(cat "$root" 2>&1)"
# Installing the same version again is an upgrade: the registration stays.
run_dpkg -i upgrade libcorvantile1
registered || fail "upgrading libcorvantile1 lost the registration: $(cat "$root" 2>&1)"
if $has_python; then
  width=$(python_width) || fail "Dispatch by ProgID without quendrik: $width"
  [ "$width" = 58 ] || fail "Dispatch by ProgID without quendrik printed '$width'"
  # The README's steps for the Python example, in a folder of one's own.
  examples=/usr/share/doc/corvantile/examples
  mkdir -p "$work/label/examples" "$work/label/out"
  cp "$examples/logo.bmp" "$work/label/examples/" || fail "no $examples/logo.bmp without quendrik"
  : >"$work/label/out/lpt1.bin"
  (cd "$work/label" && QUENDRIK_PORT_LPT1=$PWD/out/lpt1.bin \
    /usr/bin/python3 "$examples/python/sample_label.py") >"$work/example.log" 2>&1 ||
    { cat "$work/example.log" >&2; fail "$examples/python/sample_label.py"; }
  ls "$work/label/out/python/"*.bmp >/dev/null 2>&1 ||
    fail "$examples/python/sample_label.py wrote no image: $(ls -A "$work/label/out/python")"
fi

others=()
for p in "${!deb[@]}"; do
  case " ${first[*]} " in *" $p "*) ;; *) others+=("$p") ;; esac
done
run_dpkg -i install-others "${others[@]}"
width=$(printf 'BeginLabel 58, 40\nPrint Width\n' | quendrik -) || fail "quendrik by ProgID"
[ "$width" = 58 ] || fail "quendrik by ProgID printed '$width'"
[ -L "/etc/systemd/system/multi-user.target.wants/$unit" ] ||
  fail "installing corvantile-printer-app did not enable $unit"
drivers=$(corvantile-printer-app drivers 2>&1) || fail "corvantile-printer-app drivers: $drivers"
[ "$(awk '{ print $1 }' <<<"$drivers" | xargs)" = "ez2 ez4 citizen521" ] ||
  fail "corvantile-printer-app drivers listed: $drivers"
run_dpkg -r remove-quendrik quendrik
registered || fail "removing quendrik took the registration while libcorvantile1 stays:" \
  "$(cat "$root" 2>&1)"

if $has_python; then
  # Root imports the module, as a program run by root would; purging leaves nothing of it.
  module=$(/usr/bin/python3 -c 'import corvantile, os; print(os.path.dirname(corvantile.__file__))')
  run_dpkg -P purge-python python3-corvantile
  if grep -F "not empty so not removed" "$work/purge-python.log" >&2; then
    fail "purging python3-corvantile left folders behind"
  fi
  [ ! -e "$module" ] || fail "purging python3-corvantile left $module: $(find "$module")"
  [ "$(dpkg-query -W -f '${db:Status-Status}' python3-corvantile 2>/dev/null)" != installed ] ||
    fail "python3-corvantile is still installed"
fi

remaining=()
for p in "${!deb[@]}"; do
  case " quendrik python3-corvantile " in *" $p "*) ;; *) remaining+=("$p") ;; esac
done
run_dpkg -r remove "${remaining[@]}"
if [ -f "$root" ] && grep -q InprocServer32 "$root"; then
  fail "removing libcorvantile1 left the registration: $(cat "$root")"
fi
[ "$(readlink "/etc/systemd/system/$unit")" = /dev/null ] ||
  fail "removing corvantile-printer-app did not mask $unit"
# What the server run by root keeps, which purging removes.
mkdir -p /var/spool/corvantile-printer-app
: >/var/lib/corvantile-printer-app.state
: >/var/spool/corvantile-printer-app/1-label.png
run_dpkg -P purge "${!deb[@]}"
[ ! -e /etc/xdg/Morvexant ] || fail "purging left /etc/xdg/Morvexant: $(ls -A /etc/xdg/Morvexant)"
[ ! -e "$library" ] || fail "purging left $library"
left=$(find /etc/systemd /var/lib/systemd /var/lib/corvantile-printer-app.state \
  /var/spool/corvantile-printer-app -name 'corvantile-printer-app*' 2>/dev/null || true)
[ -z "$left" ] || fail "purging corvantile-printer-app left $left"
calls=$(systemd_calls)
[ -z "$calls" ] || fail "without systemd the maintainer scripts called $calls"

# Where systemd runs (here a /run of this namespace's own with /run/systemd/system, and the
# stubs), installing starts the service, an upgrade restarts it and removing stops it.
mount -t tmpfs tmpfs /run
mkdir -p /run/systemd/system
run_dpkg -i systemd-install corvantile-printer-app
expect_call "installing corvantile-printer-app" "deb-systemd-invoke start $unit"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify "/usr/lib/systemd/system/$unit" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify $unit"; }
fi
run_dpkg -i systemd-upgrade corvantile-printer-app
expect_call "upgrading corvantile-printer-app" "deb-systemd-invoke restart $unit"
run_dpkg -r systemd-remove corvantile-printer-app
expect_call "removing corvantile-printer-app" "deb-systemd-invoke stop $unit"
run_dpkg -P systemd-purge corvantile-printer-app
expect_call "purging corvantile-printer-app" "systemctl --system daemon-reload"
echo "installed, registered, used by ProgID, unregistered and purged; the printer application's" \
  "service enabled, started, restarted, stopped and forgotten"
