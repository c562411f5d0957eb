#!/usr/bin/env bash
# Runs one fuzz target: fuzz/run.sh NAME SECONDS [BUILD_DIR]
# The target comes from a build configured with CORVANTILE_FUZZ=ON (default build-sanitize/, as
# scripts/test.sh leaves it). It starts from the corpus fuzz/corpus/NAME and keeps what it
# learns in BUILD_DIR/fuzz-corpus/NAME; a crash, leak or broken invariant ends it with status 1
# and leaves the input in BUILD_DIR/fuzz-findings/NAME/. Summary lines: executions and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
seconds=${2:-60}
build=$(realpath -m -- "${3:-${SANITIZE_BUILD_DIR:-build-sanitize}}")
source scripts/sanitizer-env.sh
target=$build/fuzz/fuzz_$name
[ -x "$target" ] || { echo "no fuzz target $target (configure with -DCORVANTILE_FUZZ=ON)" >&2; exit 2; }
work=$build/fuzz-corpus/$name
findings=$build/fuzz-findings/$name
mkdir -p "$work" "$findings"
log=$findings/last-run.log
# The corpus, and for a long run (10 minutes or more) the deep corpus too: what long runs of the
# slow targets learned beyond the inputs a 30-second run can get through first.
corpora=("$PWD/fuzz/corpus/$name")
if [ "$seconds" -ge 600 ] && [ -d "fuzz/deep-corpus/$name" ]; then
  corpora+=("$PWD/fuzz/deep-corpus/$name")
fi
# One process; inputs above 4 KiB teach these targets nothing new. Paths are absolute: the
# dispatch and script targets work in a folder of their own.
status=0
"$target" -max_total_time="$seconds" -max_len=4096 -timeout=25 -rss_limit_mb=3072 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$work" "${corpora[@]}" \
  > "$log" 2>&1 || status=$?
grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$log" |
  sed "s/^/fuzz_$name: /" || true
if [ "$status" -ne 0 ]; then
  echo "fuzz_$name: FINDING (status $status), see $log" >&2
  grep -E 'ERROR|invariant broken|SUMMARY|runtime error' "$log" | head -5 >&2 || true
  exit 1
fi
