#!/usr/bin/env bash
# The library exports the functions the public headers declare CORVANTILE_API and nothing else:
# no instances of standard templates, no symbols of the static rooms inside it.
# Usage: exports_test.sh CHECKOUT LIBRARY
set -euo pipefail
checkout=$(realpath "$1")
library=$2
declared=$(sed -n 's/^CORVANTILE_API [^(]*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' \
  "$checkout/include/corvantile/com.h" "$checkout/include/corvantile/LabelImage.h.in" | sort)
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort)
if [ -z "$declared" ]; then
  echo "no CORVANTILE_API declarations found"
  exit 1
fi
if [ "$declared" != "$exported" ]; then
  diff <(echo "$declared") <(echo "$exported") | sed -n 's/^</declared, not exported:/p; s/^>/exported, not declared:/p'
  exit 1
fi
echo "$(echo "$exported" | wc -l) exports, as declared"
