#!/usr/bin/env bash
# Runs a fuzz target with a temporary directory of its own and fails when anything of the run
# is left in it afterwards (its working folder, its scheduler's files).
# Usage: leaves-nothing-test.sh TARGET ARGUMENTS...
set -euo pipefail
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvantile-fuzz-tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"  # the scheduler's own user reaches its folders below
# What a run leaves on disk is the point here; its leaks are the corpus replay's business (the
# same inputs run there with leak detection), and LeakSanitizer's stop of the process's threads
# at exit has been seen to crash its own tracer (signal 11) on the script target.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TMPDIR=$tmp "$@"
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "left in the temporary directory: $left" >&2
  exit 1
fi
