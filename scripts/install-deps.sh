#!/usr/bin/env bash
# Installs the Debian packages the build, the main job and the tests need (as root or through
# sudo). Skips apt entirely when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev libgl-dev
  libcups2-dev cups
  fonts-liberation2 fonts-dejavu-core
  netpbm poppler-utils emf2svg libwmf-bin librsvg2-bin python3-pil zint zxing-cpp-tools
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  lintian help2man dpkg-dev fakeroot file groff-base
  libzint-dev
  python3-pytest python3-venv
  libpappl-dev cups-ipp-utils chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
