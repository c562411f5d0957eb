#!/usr/bin/env bash
# Configures and builds everything into build/ (BUILD_DIR overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache rewrites paths below the checkout to relative ones, so a fresh clone hits the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# Debug information would otherwise tie every object to the folder it was compiled in.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
source scripts/build-dir.sh
# ccache keeps compiled objects across clones and build folders of this machine.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build "$build_dir" -j "$(nproc)"
