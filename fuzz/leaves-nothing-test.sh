#!/usr/bin/env bash
# Runs a fuzz target with a temporary directory of its own and fails when anything of the run
# is left in it afterwards (its working folder, its scheduler's files).
# Usage: leaves-nothing-test.sh TARGET ARGUMENTS...
set -euo pipefail
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvantile-fuzz-tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"  # the scheduler's own user reaches its folders below
TMPDIR=$tmp "$@"
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "left in the temporary directory: $left" >&2
  exit 1
fi
