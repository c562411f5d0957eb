#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted with the committed .clang-format
# (clang-format --dry-run -Werror); lists the files that are not. Run by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src include hosts tests fuzz bench examples -name '*.cpp' -o -name '*.h')
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2> /tmp/corvantile-format.$$; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/corvantile-format.$$ | cut -d: -f1 | sort -u |
    sed 's/^/not formatted: /' >&2
  echo "run: clang-format -i FILE... (clang-format $(clang-format --version | grep -o '[0-9.]*' | head -1))" >&2
  rm -f /tmp/corvantile-format.$$
  exit 1
fi
rm -f /tmp/corvantile-format.$$
echo "format: ${#files[@]} sources formatted with the committed style"
