#!/usr/bin/env bash
# Installs, removes and purges the Debian packages for real, inside a private mount namespace
# whose /usr, /etc and /var are overlays: the machine's own stay untouched. Checks that the
# maintainer scripts register the server in the system-wide classes root on install, that a host
# then finds it by ProgID, and that removal and purge take the registration away.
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
mkdir -p "$work/home"
export HOME=$work/home QUENDRIK_UI=headless
unset QUENDRIK_REGISTRY XDG_CONFIG_DIRS LD_LIBRARY_PATH

root=/etc/xdg/Morvexant/ClassesRoot.ini
library=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libcorvantile.so.1

dpkg -i "$@" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i"; }
grep -qF "InprocServer32\\Default=$library" "$root" ||
  fail "installing registered no $library in $root: $(cat "$root" 2>&1)"
width=$(printf 'BeginLabel 58, 40\nPrint Width\n' | quendrik -) || fail "quendrik by ProgID"
[ "$width" = 58 ] || fail "quendrik by ProgID printed '$width'"

dpkg -r quendrik >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
if [ -f "$root" ] && grep -q InprocServer32 "$root"; then
  fail "removing quendrik left the registration: $(cat "$root")"
fi

dpkg -i "$@" >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log" >&2; fail "dpkg -i"; }
packages=()
for deb in "$@"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
dpkg -P "${packages[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg -P"; }
[ ! -e /etc/xdg/Morvexant ] || fail "purging left /etc/xdg/Morvexant: $(ls -A /etc/xdg/Morvexant)"
[ ! -e "$library" ] || fail "purging left $library"
echo "installed, registered, used by ProgID, unregistered and purged"
