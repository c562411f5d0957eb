#!/usr/bin/env bash
# Writes, sorted, one line for every one-bit raster the test suite makes (kind, size, hash of the
# bits) to the file given, from a build with CORVANTILE_RASTER_LOG=ON in RASTER_BUILD_DIR
# (default build-rasters/). Two checkouts whose files are equal made the same rasters, so a
# renderer change can be compared with the code before it.
set -euo pipefail
out=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
dir=$(realpath -m -- "${RASTER_BUILD_DIR:-build-rasters}")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCORVANTILE_RASTER_LOG=ON -DCORVANTILE_BENCHMARKS=OFF > /dev/null
cmake --build "$dir" -j "$(nproc)" > /dev/null
log=$(mktemp)
# The installed packages and the Python module run the library outside this build.
(cd "$dir" && CORVANTILE_RASTER_LOG=$log QUENDRIK_UI=headless \
  ctest -j "$(nproc)" -E '^(packaging|python_module)$' > /dev/null) || {
  echo "the test suite failed" >&2
  rm -f "$log"
  exit 1
}
sort "$log" > "$out"
rm -f "$log"
echo "$(wc -l < "$out") rasters logged to $out"
