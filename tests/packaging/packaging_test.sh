#!/usr/bin/env bash
# The project as others get it. Installs the build into a temporary prefix, registers the server
# from there, builds host programs against the prefix through the CMake package and through
# pkg-config and runs them; checks where the Python module goes for the prefixes /usr and
# /usr/local; checks the printer application's manual page and systemd unit; then builds the
# Debian packages and checks their files, control fields and maintainer scripts with dpkg-deb,
# installs and removes them (as root), and that lintian reports no errors and none of the
# warnings listed.
#   packaging_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
tmp=$(mktemp -d /tmp/corvantile-packaging.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a command whose output goes to a log, shown only when it fails.
logged() {
  local log=$1
  shift
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$log" >&2; fail "$* exited with $status"; }
}
expect_equal() {  # what, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
expect_contains() {  # what, needle, haystack
  case "$3" in
    *"$2"*) ;;
    *) fail "$1: '$2' not found in: $3" ;;
  esac
}

for tool in dpkg-deb dpkg-architecture lintian pkg-config readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
release=1.6.0
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
libdir=lib/$multiarch
prefix=$tmp/prefix
has_python=false
if [ -f "$source_dir/python/corvantile/__init__.py" ]; then has_python=true; fi

echo "== cmake --install into $prefix"
logged "$tmp/install.log" cmake --install "$build" --prefix "$prefix"
installed=(
  "bin/quendrik"
  "$libdir/libcorvantile.so.$release" "$libdir/libcorvantile.so.1" "$libdir/libcorvantile.so"
  "$libdir/libcorvantile-client.so.$release" "$libdir/libcorvantile-client.so.1"
  "$libdir/libcorvantile-client.so"
  "include/corvantile/com.h" "include/corvantile/ComPtr.h" "include/corvantile/LabelImage.h"
  "include/corvantile/Client.h"
  "$libdir/cmake/Corvantile/CorvantileConfig.cmake"
  "$libdir/cmake/Corvantile/CorvantileConfigVersion.cmake"
  "$libdir/cmake/Corvantile/CorvantileTargets.cmake"
  "$libdir/pkgconfig/corvantile.pc"
  "$libdir/corvantile/register-server"
  "share/man/man1/quendrik.1.gz" "share/man/man3/corvantile.3.gz"
  "share/doc/corvantile/README.md" "share/doc/corvantile/reference.md"
  "share/doc/corvantile/examples/sample_label.qs" "share/doc/corvantile/examples/logo.bmp"
  "bin/corvantile-printer-app" "share/man/man1/corvantile-printer-app.1.gz"
  "lib/systemd/system/corvantile-printer-app.service"
)
$has_python && installed+=("share/doc/corvantile/examples/python/sample_label.py")
for f in "${installed[@]}"; do
  [ -e "$prefix/$f" ] || fail "cmake --install did not install $f"
done
# The folder holding the installed package corvantile under a prefix (empty when there is none).
module_folder() {
  find "$1" -path '*/corvantile/__init__.py' -printf '%h\n' | sed 's,/corvantile$,,' | head -n 1
}
if $has_python; then
  [ -n "$(module_folder "$prefix")" ] || fail "cmake --install did not install the Python module"
fi
expect_equal "SONAME of libcorvantile" "[libcorvantile.so.1]" \
  "$(readelf -d "$prefix/$libdir/libcorvantile.so.$release" | sed -n 's/.*(SONAME).*: //p')"
expect_equal "SONAME of libcorvantile-client" "[libcorvantile-client.so.1]" \
  "$(readelf -d "$prefix/$libdir/libcorvantile-client.so.$release" | sed -n 's/.*(SONAME).*: //p')"
expect_equal "prefix of corvantile.pc" "prefix=$prefix" \
  "$(grep '^prefix=' "$prefix/$libdir/pkgconfig/corvantile.pc")"
# The page is what man shows: the usage of the options of the host, and each variable and file
# it names as one entry (the text after .TP) of its sections.
page=$(zcat "$prefix/share/man/man1/quendrik.1.gz")
expect_contains "quendrik(1)" "--register" "$page"
entries=$(awk 'previous == ".TP" { print } { previous = $0 }' <<<"$page")
for name in QUENDRIK_REGISTRY XDG_CONFIG_DIRS QUENDRIK_PORT_ QUENDRIK_UI CUPS_SERVER \
  "~/.config/Morvexant/ClassesRoot.ini" "/etc/xdg/Morvexant/ClassesRoot.ini" \
  "~/.config/Morvexant/Quendrik.conf" "/usr/share/doc/corvantile/examples/"; do
  count=$(grep -cF -- "$name" <<<"$entries" || true)
  [ "$count" -eq 1 ] || fail "quendrik(1) has $count entries for $name: $(grep -F -- "$name" <<<"$entries")"
done

# corvantile-printer-app(1) is written by hand: each sub-command and option of the program's
# --help, each driver it lists, each server option, device scheme, setting and file is one entry.
printer_app=$prefix/bin/corvantile-printer-app
page=$(zcat "$prefix/share/man/man1/corvantile-printer-app.1.gz")
entries=$(awk 'previous == ".TP" { print } { previous = $0 }' <<<"$page" |
  sed -E 's/^\.(BI?|I) //; s/\\-/-/g; s/[ "=].*//')
help=$("$printer_app" --help)
mapfile -t names < <(awk '/^(Sub-commands|Options):$/ { listed = 1; next } /^$/ { listed = 0 }
                          listed { print $1 }' <<<"$help"
                     "$printer_app" drivers | awk '{ print $1 }')
names+=(
  server-port listen-hostname spool-directory log-file log-level
  socket:// usb:// port:// label-gap forward-paper backup-paper QUENDRIK_PORT_
  /var/lib/corvantile-printer-app.state /run/corvantile-printer-app.sock
  /usr/lib/systemd/system/corvantile-printer-app.service
)
[ "${#names[@]}" -gt 30 ] || fail "corvantile-printer-app --help and drivers listed only ${names[*]}"
for name in "${names[@]}"; do
  count=$(grep -cxF -- "$name" <<<"$entries" || true)
  [ "$count" -eq 1 ] || fail "corvantile-printer-app(1) has $count entries for $name"
done
for example in \
  'corvantile-printer-app server \-o server\-port=8631 \-o listen\-hostname=localhost' \
  'corvantile-printer-app add \-d ez4 \-m ez4 \-v socket://192.0.2.7:9100' \
  'lpadmin \-p labels \-E \-v ipp://localhost:8631/ipp/print/ez4 \-m everywhere'; do
  grep -qxF -- "$example" <<<"$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' <<<"$page")" ||
    fail "corvantile-printer-app(1) shows no example $example"
done
# The unit runs the installed program.
expect_contains "the installed systemd unit" \
  "ExecStart=$printer_app server -o log-file=- -o log-level=info" \
  "$(cat "$prefix/lib/systemd/system/corvantile-printer-app.service")"

if $has_python; then
  echo "== the Python module's folder for the prefixes /usr and /usr/local"
  # Where /usr/bin/python3 looks on this machine, whatever the caller's environment adds.
  search_path=$(env -u PYTHONPATH -u PYTHONHOME -u PYTHONUSERBASE /usr/bin/python3 -s -c \
    'import sys; print("\n".join(sys.path))')
  for system_prefix in /usr /usr/local; do
    destdir=$tmp/destdir$system_prefix
    DESTDIR=$destdir logged "$tmp/install-python.log" \
      cmake --install "$build" --prefix "$system_prefix" --component python
    folder=$(module_folder "$destdir")
    [ -n "$folder" ] || fail "cmake --install --prefix $system_prefix installed no module"
    folder=${folder#"$destdir"}
    case "$folder" in
      "$system_prefix"/*) ;;
      *) fail "cmake --install --prefix $system_prefix put the module outside it: $folder" ;;
    esac
    grep -qxF -- "$folder" <<<"$search_path" ||
      fail "cmake --install --prefix $system_prefix put the module in $folder, which" \
        "/usr/bin/python3 does not search: $(tr '\n' ' ' <<<"$search_path")"
  done
fi

echo "== register the installed server in a private classes root"
export QUENDRIK_UI=headless
export QUENDRIK_REGISTRY=$tmp/classes.ini
export XDG_CONFIG_DIRS=$tmp/xdg  # never the machine's own classes root
export LD_LIBRARY_PATH=$prefix/$libdir
logged "$tmp/register.log" "$prefix/bin/quendrik" --register
installed_library=$prefix/$libdir/libcorvantile.so.1
expect_contains "the registration" "InprocServer32\\Default=$installed_library" \
  "$(cat "$QUENDRIK_REGISTRY")"
logged "$tmp/unregister.log" "$prefix/bin/quendrik" --unregister
[ ! -e "$QUENDRIK_REGISTRY" ] || fail "quendrik --unregister left $(cat "$QUENDRIK_REGISTRY")"

# The library's own registration program writes the system-wide file (here the private one of
# XDG_CONFIG_DIRS), where hosts find the server without a registration of the user's.
system_root=$XDG_CONFIG_DIRS/Morvexant/ClassesRoot.ini
logged "$tmp/register-server.log" "$prefix/$libdir/corvantile/register-server" --register \
  "$installed_library"
expect_contains "the system-wide registration" "InprocServer32\\Default=$installed_library" \
  "$(cat "$system_root" 2>&1)"
[ ! -e "$QUENDRIK_REGISTRY" ] || fail "register-server wrote the user's classes root"
expect_equal "quendrik by ProgID through the system-wide registration" 58 \
  "$(printf 'BeginLabel 58, 40\nPrint Width\n' | "$prefix/bin/quendrik" -)"
logged "$tmp/unregister-server.log" "$prefix/$libdir/corvantile/register-server" --unregister \
  "$installed_library"
[ ! -e "$system_root" ] || fail "register-server --unregister left $(cat "$system_root")"
logged "$tmp/register.log" "$prefix/bin/quendrik" --register

echo "== host programs built against the prefix"
logged "$tmp/consumer-configure.log" cmake -S "$source_dir/tests/packaging/consumer" \
  -B "$tmp/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
logged "$tmp/consumer-build.log" cmake --build "$tmp/consumer"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
read -r -a pc_flags <<<"$(pkg-config --cflags --libs corvantile)"
logged "$tmp/pkg-config-build.log" c++ -Wall -Werror -o "$tmp/label_pkg_config" \
  "$source_dir/tests/packaging/consumer/label_direct.cpp" "${pc_flags[@]}"
expect_contains "libraries of the pkg-config program" "$installed_library" \
  "$(ldd "$tmp/label_pkg_config")"

expect_equal "label_by_progid (CMake, Corvantile::client)" $'58\n'"$installed_library" \
  "$("$tmp/consumer/label_by_progid")"
expect_equal "label_direct (CMake, Corvantile::corvantile)" 58 "$("$tmp/consumer/label_direct")"
expect_equal "label_direct (pkg-config)" 58 "$("$tmp/label_pkg_config")"
if $has_python; then
  expect_equal "the installed Python module" 58 "$(PYTHONPATH=$(module_folder "$prefix") \
    /usr/bin/python3 -c 'import corvantile
label = corvantile.Dispatch("Corvantile.LabelImage")
label.BeginLabel(58, 40)
print(label.Width)')"
fi
unset LD_LIBRARY_PATH PKG_CONFIG_PATH

echo "== Debian packages"
logged "$tmp/cpack.log" cpack --config "$build/CPackConfig.cmake" -B "$tmp/debs"
deb() { echo "$tmp/debs/${1}_${release}_${2:-$arch}.deb"; }
packages=(libcorvantile1 quendrik libcorvantile-dev corvantile-printer-app)
$has_python && packages+=(python3-corvantile)
declare -A package_arch=([python3-corvantile]=all)
for p in "${packages[@]}"; do
  file=$(deb "$p" "${package_arch[$p]:-}")
  [ -f "$file" ] || fail "cpack did not build $(basename "$file"): $(ls "$tmp/debs")"
  expect_equal "Package of $p" "$p" "$(dpkg-deb -f "$file" Package)"
  expect_equal "Version of $p" "$release" "$(dpkg-deb -f "$file" Version)"
  expect_equal "Architecture of $p" "${package_arch[$p]:-$arch}" "$(dpkg-deb -f "$file" Architecture)"
  expect_equal "Source of $p" corvantile "$(dpkg-deb -f "$file" Source)"
  [ -n "$(dpkg-deb -f "$file" Maintainer)" ] || fail "$p has no maintainer"
  contents=$(dpkg-deb -c "$file")
  for doc in copyright changelog.gz; do
    expect_contains "files of $p" "./usr/share/doc/$p/$doc" "$contents"
  done
  copyright=$(dpkg-deb --fsys-tarfile "$file" | tar -xO "./usr/share/doc/$p/copyright")
  expect_contains "copyright of $p" "License: Apache-2.0" "$copyright"
  expect_contains "copyright of $p" "/usr/share/common-licenses/Apache-2.0" "$copyright"
done

# Files each package must hold (a trailing @ marks a symbolic link), and files or folders (a
# trailing /) it must not hold.
lib=./usr/$libdir
doc=./usr/share/doc/corvantile
declare -A holds=(
  [libcorvantile1]="$lib/libcorvantile.so.$release $lib/libcorvantile.so.1@
    $lib/libcorvantile-client.so.$release $lib/libcorvantile-client.so.1@
    $lib/corvantile/register-server
    $doc/reference.md ./usr/share/man/man3/corvantile.3.gz $doc/examples/logo.bmp"
  [quendrik]="./usr/bin/quendrik ./usr/share/man/man1/quendrik.1.gz
    $doc/examples/sample_label.qs $doc/README.md"
  [libcorvantile-dev]="./usr/include/corvantile/LabelImage.h ./usr/include/corvantile/Client.h
    ./usr/include/corvantile/com.h ./usr/include/corvantile/ComPtr.h
    $lib/libcorvantile.so@ $lib/libcorvantile-client.so@
    $lib/cmake/Corvantile/CorvantileConfig.cmake $lib/cmake/Corvantile/CorvantileConfigVersion.cmake
    $lib/cmake/Corvantile/CorvantileTargets.cmake $lib/pkgconfig/corvantile.pc"
  [python3-corvantile]="./usr/lib/python3/dist-packages/corvantile/__init__.py
    ./usr/lib/python3/dist-packages/corvantile/__init__.pyi
    ./usr/lib/python3/dist-packages/corvantile/py.typed
    $doc/examples/python/sample_label.py"
  [corvantile-printer-app]="./usr/bin/corvantile-printer-app
    ./usr/share/man/man1/corvantile-printer-app.1.gz
    ./usr/lib/systemd/system/corvantile-printer-app.service"
)
declare -A lacks=(
  [libcorvantile1]="$lib/libcorvantile.so ./usr/include/ ./usr/bin/"
  [quendrik]="./usr/lib/ ./usr/include/ $doc/reference.md ./usr/share/man/man3/"
  [libcorvantile-dev]="$lib/libcorvantile.so.1 ./usr/bin/ $doc/ ./usr/share/man/"
  [python3-corvantile]="./usr/bin/ $lib/"
  [corvantile-printer-app]="$lib/ ./usr/include/ $doc/ ./usr/share/man/man3/ ./etc/"
)
for p in "${packages[@]}"; do
  listing=$(dpkg-deb -c "$(deb "$p" "${package_arch[$p]:-}")")
  paths=$(awk '{ print $6 }' <<<"$listing")
  links=$(awk '$7 == "->" { print $6 }' <<<"$listing")
  for entry in ${holds[$p]}; do
    if [[ $entry == *@ ]]; then
      grep -qxF -- "${entry%@}" <<<"$links" || fail "$p has no symbolic link ${entry%@}"
    else
      grep -qxF -- "$entry" <<<"$paths" || fail "$p does not hold $entry"
    fi
  done
  for entry in ${lacks[$p]}; do
    if awk -v w="$entry" '(w ~ /\/$/ ? index($0, w) == 1 : $0 == w) { found = 1 }
                          END { exit !found }' <<<"$paths"; then
      fail "$p holds $entry"
    fi
  done
done

control() { dpkg-deb -f "$(deb "$1" "${package_arch[$1]:-}")" Depends; }
for needed in libc6 libqt6core6 libqt6widgets6 libcups2; do
  expect_contains "Depends of libcorvantile1 (dpkg-shlibdeps)" "$needed" "$(control libcorvantile1)"
done
# Every shared library the packaged libraries need comes with a dependency on a package that
# holds it (libzint's for the two-dimensional symbols, say).
dpkg-deb -x "$(deb libcorvantile1)" "$tmp/files-runtime"
for library in "$tmp/files-runtime/usr/$libdir"/libcorvantile*.so.1; do
  for soname in $(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case "$soname" in libcorvantile*) continue ;; esac
    owners=$(dpkg -S "*/$soname" 2>/dev/null | sed 's/[:,].*//' | sort -u)
    [ -n "$owners" ] || fail "no installed package holds $soname, which $(basename "$library") needs"
    declared=false
    for owner in $owners; do
      case "$(control libcorvantile1)" in *"$owner "* | *"$owner" | *"$owner,"*) declared=true ;; esac
    done
    $declared || fail "Depends of libcorvantile1 names none of $owners, which hold $soname"
  done
done
expect_contains "Depends of quendrik" "libcorvantile1 (= $release)" "$(control quendrik)"
expect_contains "Depends of quendrik (dpkg-shlibdeps)" "libqt6core6" "$(control quendrik)"
expect_contains "Depends of libcorvantile-dev" "libcorvantile1 (= $release)" \
  "$(control libcorvantile-dev)"
expect_contains "Depends of corvantile-printer-app (dpkg-shlibdeps)" "libpappl1" \
  "$(control corvantile-printer-app)"
case "$(control corvantile-printer-app)" in
  *libcorvantile*) fail "corvantile-printer-app depends on $(control corvantile-printer-app)" ;;
esac
if $has_python; then
  expect_contains "Depends of python3-corvantile" "python3" "$(control python3-corvantile)"
  expect_contains "Depends of python3-corvantile" "libcorvantile1" "$(control python3-corvantile)"
fi

# The control area: the library's shlibs and ldconfig trigger, its registration, the module's
# byte-compiling; ldconfig nowhere else (the trigger runs it).
dpkg-deb -e "$(deb libcorvantile1)" "$tmp/control-runtime"
expect_contains "shlibs of libcorvantile1" "libcorvantile 1 libcorvantile1 (>= $release)" \
  "$(cat "$tmp/control-runtime/shlibs")"
expect_contains "shlibs of libcorvantile1" "libcorvantile-client 1 libcorvantile1 (>= $release)" \
  "$(cat "$tmp/control-runtime/shlibs")"
expect_contains "triggers of libcorvantile1" "activate-noawait ldconfig" \
  "$(cat "$tmp/control-runtime/triggers")"
declare -A scripts=([libcorvantile1]="postinst prerm postrm" [python3-corvantile]="postinst prerm"
                   [corvantile-printer-app]="postinst prerm postrm")
for p in "${packages[@]}"; do
  dpkg-deb -e "$(deb "$p" "${package_arch[$p]:-}")" "$tmp/control-$p"
  for script in ${scripts[$p]:-}; do
    [ -x "$tmp/control-$p/$script" ] || fail "$p has no executable $script"
    sh -n "$tmp/control-$p/$script" || fail "the $script of $p is not valid sh"
  done
  for script in preinst postinst prerm postrm; do
    [ -e "$tmp/control-$p/$script" ] || continue
    case " ${scripts[$p]:-} " in
      *" $script "*) ;;
      *) fail "$p has a $script: $(cat "$tmp/control-$p/$script")" ;;
    esac
    ! grep -q ldconfig "$tmp/control-$p/$script" || fail "the $script of $p calls ldconfig"
  done
done
register_server=/usr/$libdir/corvantile/register-server
expect_contains "postinst of libcorvantile1" \
  "$register_server --register /usr/$libdir/libcorvantile.so.1" \
  "$(cat "$tmp/control-libcorvantile1/postinst")"
expect_contains "prerm of libcorvantile1" \
  "$register_server --unregister /usr/$libdir/libcorvantile.so.1" \
  "$(cat "$tmp/control-libcorvantile1/prerm")"
expect_contains "postrm of libcorvantile1" "/etc/xdg/Morvexant/ClassesRoot.ini" \
  "$(cat "$tmp/control-libcorvantile1/postrm")"
if $has_python; then
  expect_contains "postinst of python3-corvantile" "py3compile -p python3-corvantile" \
    "$(cat "$tmp/control-python3-corvantile/postinst")"
  expect_contains "prerm of python3-corvantile" "py3clean -p python3-corvantile" \
    "$(cat "$tmp/control-python3-corvantile/prerm")"
fi
# The printer application's service: enabled through deb-systemd-helper, started, stopped and
# reloaded only where systemd runs; the unit runs the packaged program.
printer_scripts=$tmp/control-corvantile-printer-app
unit=corvantile-printer-app.service
expect_contains "postinst of corvantile-printer-app" "deb-systemd-helper enable $unit" \
  "$(cat "$printer_scripts/postinst")"
expect_contains "prerm of corvantile-printer-app" "deb-systemd-invoke stop $unit" \
  "$(cat "$printer_scripts/prerm")"
expect_contains "postrm of corvantile-printer-app" "deb-systemd-helper purge $unit" \
  "$(cat "$printer_scripts/postrm")"
for script in postinst prerm postrm; do
  if awk '/\[ -d \/run\/systemd\/system \]/ { guarded = 1 } /^ *fi$/ { guarded = 0 }
          /(deb-systemd-invoke|systemctl) / && !guarded { found = 1 } END { exit !found }' \
    "$printer_scripts/$script"; then
    fail "the $script of corvantile-printer-app reaches systemd without a running one"
  fi
done
packaged_unit=$(dpkg-deb --fsys-tarfile "$(deb corvantile-printer-app)" |
  tar -xO "./usr/lib/systemd/system/$unit")
for line in "ExecStart=/usr/bin/corvantile-printer-app server -o log-file=- -o log-level=info" \
  Type=simple After=network.target WantedBy=multi-user.target \
  "Documentation=man:corvantile-printer-app(1)"; do
  expect_contains "the packaged $unit" "$line" "$packaged_unit"
done

# Inside the package the pkg-config file names the system prefix.
expect_equal "prefix of the packaged corvantile.pc" "prefix=/usr" \
  "$(dpkg-deb --fsys-tarfile "$(deb libcorvantile-dev)" | tar -xO "$lib/pkgconfig/corvantile.pc" |
    grep '^prefix=')"

debs=()
for p in "${packages[@]}"; do debs+=("$(deb "$p" "${package_arch[$p]:-}")"); done

echo "== install, remove and purge the packages in a private mount namespace"
# Needs root and overlay mounts in a mount namespace; elsewhere the stage is skipped.
mkdir -p "$tmp/probe/lower" "$tmp/probe/upper" "$tmp/probe/work" "$tmp/probe/merged"
if [ "$(id -u)" -eq 0 ] && unshare -m mount -t overlay overlay -o \
  "lowerdir=$tmp/probe/lower,upperdir=$tmp/probe/upper,workdir=$tmp/probe/work" \
  "$tmp/probe/merged" 2>/dev/null; then
  unshare -m bash "$(dirname "$0")/dpkg_cycle.sh" "$tmp/dpkg" "${debs[@]}"
else
  echo "skipped: overlay mounts in a mount namespace are not available"
fi

echo "== lintian"
lintian --tag-display-limit 0 "${debs[@]}" >"$tmp/lintian.log" 2>&1 || true
cat "$tmp/lintian.log"
if grep -q '^E:' "$tmp/lintian.log"; then
  fail "lintian reports errors"
fi
# Warnings about what these packages decide for themselves.
for tag in maintscript-calls-ldconfig; do
  ! grep -q "^W: .*: $tag" "$tmp/lintian.log" || fail "lintian warns: $tag"
done
echo "packaging: all checks passed"
