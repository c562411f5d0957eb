#!/usr/bin/env bash
# The scripts take BUILD_DIR absolute or relative to the checkout, and every path they derive
# from it (the build itself, the tests' folder, the main job's classes root) is absolute.
set -euo pipefail
checkout=$(realpath "$1")
cd "$checkout"
failures=0
check() {  # BUILD_DIR expected
  local got
  got=$(BUILD_DIR=$1 bash -c 'set -eu; source scripts/build-dir.sh; echo "$build_dir"')
  if [ "$got" != "$2" ]; then
    echo "BUILD_DIR=$1: got $got, expected $2"
    failures=$((failures + 1))
  fi
}
check /tmp/corvantile-abs-build /tmp/corvantile-abs-build
check build-x "$checkout/build-x"
check ./a/../build-y "$checkout/build-y"
check "" "$checkout/build"
# No script builds a path by putting the checkout in front of the build folder.
if grep -n '\$PWD/\$build_dir\|\$PWD/\${BUILD_DIR' scripts/*.sh; then
  failures=$((failures + 1))
fi
for s in build.sh test.sh main-job.sh; do
  grep -q 'source scripts/build-dir.sh' "scripts/$s" || { echo "$s ignores build-dir.sh"; failures=$((failures + 1)); }
done
echo "$failures failed"
[ "$failures" -eq 0 ]
