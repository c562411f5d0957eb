#!/usr/bin/env bash
# Install, check the sources' format, build and run every test: the suite built with GCC, then the same suite built with
# clang under AddressSanitizer and UndefinedBehaviorSanitizer with the fuzz targets as libFuzzer
# programs, then each fuzz target over its corpus and for FUZZ_SECONDS (30) more.
# The build folders (BUILD_DIR, default build/, and SANITIZE_BUILD_DIR, default build-sanitize/)
# are kept, so a second run builds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache rewrites paths below the checkout to relative ones, so a fresh clone hits the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# Debug information would otherwise tie every object to the folder it was compiled in.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/build.sh
source scripts/build-dir.sh
(cd "$build_dir" && QUENDRIK_UI=headless ctest --output-on-failure --timeout 300 -j "$(nproc)")

sanitize_dir=$(realpath -m -- "${SANITIZE_BUILD_DIR:-build-sanitize}")
# Unoptimised, with minimal debug information: half the compile time of -O2 -g, which is most of
# this pass on two cores; the sanitizers' reports still name functions, files and lines.
CC=clang CXX=clang++ cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_CXX_FLAGS_SANITIZE="-O0 -g1" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCORVANTILE_SANITIZE=ON -DCORVANTILE_FUZZ=ON -DCORVANTILE_BENCHMARKS=OFF > /dev/null
cmake --build "$sanitize_dir" -j "$(nproc)"
(
  source scripts/sanitizer-env.sh
  cd "$sanitize_dir"
  QUENDRIK_UI=headless ctest --output-on-failure --timeout 300 -j "$(nproc)"
)

# The fuzz targets, as many at a time as there are cores.
targets=()
for t in "$sanitize_dir"/fuzz/fuzz_*; do
  [ -x "$t" ] && [ -f "$t" ] && targets+=("${t##*/fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }
failed=0
running=0
for t in "${targets[@]}"; do
  bash fuzz/run.sh "$t" "${FUZZ_SECONDS:-30}" "$sanitize_dir" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=$((failed + 1))
  running=$((running - 1))
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
