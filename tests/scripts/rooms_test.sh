#!/usr/bin/env bash
# The rooms of src/ include only themselves and the rooms below them, and only the adapters see
# CUPS; the compiler and the linker hold the rest (a room's library links only the rooms it may
# include, and the Qt modules above Gui are on no include path of the core).
set -euo pipefail
cd "$1/src"
failures=0
# ROOM: the rooms its sources may include.
declare -A allowed=(
  [core/barcode]="core/barcode"
  [core]="core"
  [adapters]="core adapters"
  [windows]="core windows"
  [automation]="core adapters windows automation corvantile"
)
check() {  # ROOM FILES...
  local room=$1
  shift
  local file target ok r
  for file in "$@"; do
    while read -r target; do
      ok=0
      for r in ${allowed[$room]}; do
        [[ $target == "$r"/* ]] && ok=1
      done
      if [ "$ok" -eq 0 ]; then
        echo "$file includes \"$target\", outside what $room may include"
        failures=$((failures + 1))
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done
}
mapfile -t barcode < <(find core/barcode -name '*.h' -o -name '*.cpp')
mapfile -t core < <(find core -path core/barcode -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
check core/barcode "${barcode[@]}"
check core "${core[@]}"
for room in adapters windows automation; do
  mapfile -t files < <(find "$room" -name '*.h' -o -name '*.cpp')
  check "$room" "${files[@]}"
done
# The barcode engine is plain C++; CUPS is the adapters' business.
if grep -ln '^#include <Q' "${barcode[@]}"; then
  echo "the barcode engine includes Qt"
  failures=$((failures + 1))
fi
if grep -rln '^#include <cups/' core windows automation; then
  echo "CUPS outside the adapters"
  failures=$((failures + 1))
fi
# The page windows (preview, dialogs) work on a page composer; the object that owns them is known
# only to its own source and the rooms above.
mapfile -t pageWindows < <(find windows \( -name '*.h' -o -name '*.cpp' \) ! -name WinPrinter.cpp)
if grep -ln '^#include "windows/WinPrinter.h"' "${pageWindows[@]}"; then
  echo "a window includes the owner of the page windows"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "rooms: every include stays in its room or below"
exit $((failures > 0))
