#!/usr/bin/env bash
# Test programs keep away from the real user's files: each given program runs with HOME at an
# empty folder and no XDG user folders set, and that folder must stay empty.
# Usage: private_home_test.sh PROGRAM...
set -euo pipefail
home=$(mktemp -d /tmp/corvantile-user.XXXXXX)
trap 'rm -rf "$home"' EXIT
for program in "$@"; do
  env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$home" \
    QUENDRIK_UI=headless "$program" > "$home.log" 2>&1 || {
    cat "$home.log" >&2
    rm -f "$home.log"
    echo "FAIL: $program failed" >&2
    exit 1
  }
  rm -f "$home.log"
  left=$(find "$home" -mindepth 1)
  if [ -n "$left" ]; then
    echo "FAIL: $program wrote into the user's home:" >&2
    echo "$left" >&2
    exit 1
  fi
done
echo "private home: $# programs left the user's home untouched"
