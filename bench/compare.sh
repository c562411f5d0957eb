#!/usr/bin/env bash
# Compares the library with libzint and with plain system calls, side by side in one run, and
# prints the table of pairs with their ratios (ours / theirs, from the medians) and targets, then
# the whole-process comparisons. Builds nothing: give the build folder (default build/).
#   bench/compare.sh [BUILD_DIR]
# BENCH_CPU    the core everything runs on (default 2)
# BENCH_JSON   where the raw results go (default BUILD_DIR/bench/compare.json)
# BENCH_TMP    the folder for scratch files (default /tmp); the file system the jobs write to
# BENCH_RUNS   runs of each one-label process (default 20); the batches run 3 times
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m -- "${1:-$here/../build}")
bin=$build/bench
cpu=${BENCH_CPU:-2}
json=${BENCH_JSON:-$bin/compare.json}
runs=${BENCH_RUNS:-20}
py=/usr/bin/python3
pin=(taskset -c "$cpu")

for program in zint_bench job_bench label_bench picture_bench pcx_batch one_label one_label_core \
  minimal_qt; do
  [ -x "$bin/$program" ] || { echo "no $bin/$program: build the tree first" >&2; exit 1; }
done
[ -x "$build/bin/quendrik" ] || { echo "no $build/bin/quendrik: build the tree first" >&2; exit 1; }
command -v zint > /dev/null || { echo "zint is not installed (Debian package zint)" >&2; exit 1; }

work=$(mktemp -d "${BENCH_TMP:-/tmp}/corvantile-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QUENDRIK_UI=headless

echo "corvantile against zint and plain system calls, $(date -u '+%F %T') UTC"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
# The results are kept in the checkout: name the build folder relative to it, not where it lives.
shown=$(realpath -m --relative-to="$here/.." -- "$build")
echo "build: $shown ($build_type), every program pinned to CPU $cpu"
echo "zint: $(zint --version | head -n 1)"

# Every benchmark five times, in random order across the program, so that drift of the machine
# falls on both sides of each pair.
results=()
for program in zint_bench job_bench label_bench picture_bench; do
  mkdir -p "$work/$program"
  BENCH_DIR=$work/$program "${pin[@]}" "$bin/$program" \
    --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 \
    --benchmark_min_time=0.1 --benchmark_out="$work/$program.json" \
    --benchmark_out_format=json > "$work/$program.txt" 2>&1 ||
    { cat "$work/$program.txt" >&2; exit 1; }
  results+=("$work/$program.json")
done

# (i) 1000 one-barcode labels saved as PCX from one process, ours and zint's, the same input.
for i in $(seq 1 1000); do printf 'LABEL-2026-%06d\n' "$i"; done > "$work/values.txt"
read -r -a zint_args <<< "$("$bin/pcx_batch" --zint-args)"
records=$work/processes.jsonl
for _ in 1 2 3; do
  "$py" "$here/compare.py" time "$records" pcx_batch --expect-files "$work/ours" 1000 -- \
    "${pin[@]}" "$bin/pcx_batch" "$work/values.txt" "$work/ours"
  "$py" "$here/compare.py" time "$records" "zint --batch" --expect-files "$work/zint" 1000 -- \
    "${pin[@]}" zint "${zint_args[@]}" --batch --filetype=pcx -o "$work/zint/~~~~.pcx" \
    -i "$work/values.txt"
done

# (iii) the same 1000 labels as a user's batch: a CSV and a label script through quendrik --data,
# the library loaded by path, its files synced once for the batch.
awk 'BEGIN { print "n,value" } { printf "%04d,%s\n", NR, $0 }' "$work/values.txt" \
  > "$work/values.csv"
printf '%s\n' 'BeginLabel 60, 20' \
  'DrawBarcode 2, 2, 58, 18, 0, 8, "${value}", 0, 1, "Liberation Sans", 8, "", 204' \
  "SaveLabelAs \"$work/quendrik/\${n}.pcx\", \"PCX\"" > "$work/batch.qs"
for _ in 1 2 3; do
  rm -rf "${work:?}/quendrik" "${work:?}/zint"
  mkdir -p "$work/quendrik" "$work/zint"
  "$py" "$here/compare.py" time "$records" "quendrik --data" --expect-files "$work/quendrik" 1000 \
    -- "${pin[@]}" "$build/bin/quendrik" --library "$build/bin/libcorvantile.so" --quiet \
    --data "$work/values.csv" "$work/batch.qs"
  "$py" "$here/compare.py" time "$records" "zint --batch (same run)" --expect-files "$work/zint" \
    1000 -- "${pin[@]}" zint "${zint_args[@]}" --batch --filetype=pcx -o "$work/zint/~~~~.pcx" \
    -i "$work/values.txt"
done

# (ii) one label in one process: the host's path (client library, server found through a private
# classes root), the core directly, and the least a Qt program does for one line of text.
export QUENDRIK_REGISTRY=$work/classes.ini
"$build/bin/quendrik" --register > /dev/null
for _ in $(seq 1 "$runs"); do
  "$py" "$here/compare.py" time "$records" "one_label (client)" -- \
    "${pin[@]}" "$bin/one_label" "$work/one.bmp"
  "$py" "$here/compare.py" time "$records" one_label_core -- \
    "${pin[@]}" "$bin/one_label_core" "$work/core.bmp"
  "$py" "$here/compare.py" time "$records" minimal_qt -- \
    "${pin[@]}" "$bin/minimal_qt" "$work/qt.bmp"
done

"$py" "$here/compare.py" report "$json" "${results[@]}" --processes "$records"
