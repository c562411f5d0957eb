#!/usr/bin/env bash
# The benchmark results kept in the checkout name their build folder and raw results relative to
# the checkout, never a folder of the machine they were measured on.
# Usage: bench_results_test.sh CHECKOUT
set -euo pipefail
found=$(grep -HnE '^(build|raw results): /' "$1"/bench/results/*.txt || true)
if [ -n "$found" ]; then
  echo "results naming absolute paths:"
  echo "$found"
  exit 1
fi
echo "$(ls "$1"/bench/results/*.txt | wc -l) results name only places in the checkout"
