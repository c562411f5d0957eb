#!/usr/bin/env bash
# The rooms of src/ include only themselves and the rooms below them, and only the adapters see
# CUPS; the compiler and the linker hold the rest (a room's library links only the rooms it may
# include, and the Qt modules above Gui are on no include path of the core). Inside the core the
# same holds for its folders; the hosts see the public headers and their own, and of the rooms
# only the plain C++ pieces the build makes libraries of their own for them.
set -euo pipefail
cd "$1"
failures=0
# The room of an included file, by its folder: core/X for a folder of the core, "core" for the
# core's own files, the first folder otherwise; an include without a folder is of the includer's.
room_of() {  # TARGET INCLUDER_ROOM
  local target=$1
  case $target in
    */*/*) [[ $target == core/* ]] && echo "${target%/*}" || echo "${target%%/*}" ;;
    */*) echo "${target%%/*}" ;;
    *) echo "$2" ;;
  esac
}
# ROOM: the rooms its sources may include ("core/*": every folder of the core). Page documents
# place labels and text by the label's font rules, so core/pages stands above core/label.
declare -A allowed=(
  [core]="core"
  [core/graphics]="core core/graphics"
  [core/formats]="core core/graphics core/formats"
  [core/barcode]="core/barcode"
  [core/label]="core core/graphics core/formats core/barcode core/label"
  [core/thermal]="core core/graphics core/formats core/thermal"
  [core/pages]="core core/graphics core/formats core/label core/pages"
  [core/session]="core core/graphics core/formats core/barcode core/label core/thermal core/pages core/session"
  [adapters]="core core/* adapters"
  [windows]="core core/* windows"
  [automation]="core core/* adapters windows automation corvantile"
  [client]="corvantile client"
  [quendrik]="corvantile client quendrik"
  [register-server]="corvantile client register-server"
  # The printer application: the core's script builders and label picture, the adapters' ports.
  [printer-app]="core core/* adapters printer-app"
)
# What the hosts take from the rooms: text codecs, GUID text and the classes root's files, each
# a library without Qt.
shared_with_hosts="core/Codec.h automation/Guid.h adapters/ClassesRootFile.h"
check() {  # ROOM FILES...
  local room=$1
  shift
  if [ -z "${allowed[$room]+set}" ]; then
    echo "$room is no room this test knows: give it its place in the table"
    failures=$((failures + 1))
    return
  fi
  local file target from ok r
  for file in "$@"; do
    while read -r target; do
      from=$(room_of "$target" "$room")
      ok=0
      for r in ${allowed[$room]}; do
        # shellcheck disable=SC2053 # r is a pattern
        [[ $from == $r ]] && ok=1
      done
      if [[ $file == hosts/* && " $shared_with_hosts " == *" $target "* ]]; then ok=1; fi
      if [ "$ok" -eq 0 ]; then
        echo "$file includes \"$target\", outside what $room may include"
        failures=$((failures + 1))
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done
}
sources() {  # FOLDER [find options...]: the C++ sources below it
  local folder=$1
  shift
  find "$folder" "$@" \( -name '*.h' -o -name '*.cpp' \) -print
}
mapfile -t core < <(sources src/core -maxdepth 1)
check core "${core[@]}"
for folder in src/core/*/; do
  folder=${folder%/}
  mapfile -t files < <(sources "$folder")
  check "${folder#src/}" "${files[@]}"
done
for room in adapters windows automation; do
  mapfile -t files < <(sources "src/$room")
  check "$room" "${files[@]}"
done
for folder in hosts/*/; do
  folder=${folder%/}
  mapfile -t files < <(sources "$folder")
  check "${folder#hosts/}" "${files[@]}"
done
mapfile -t barcode < <(sources src/core/barcode)
# The barcode engine is plain C++, and so is the client helper a host loads before the server;
# CUPS is the adapters' business.
if grep -ln '^#include <Q' "${barcode[@]}"; then
  echo "the barcode engine includes Qt"
  failures=$((failures + 1))
fi
mapfile -t client < <(sources hosts/client)
if grep -ln '^#include <Q' "${client[@]}"; then
  echo "the client helper includes Qt"
  failures=$((failures + 1))
fi
if grep -rln '^#include <cups/' src/core src/windows src/automation hosts; then
  echo "CUPS outside the adapters"
  failures=$((failures + 1))
fi
# The page windows (preview, dialogs) work on a page composer; the object that owns them is known
# only to its own source, to the session's face of it (WinPages.h) and to the rooms above.
mapfile -t pageWindows < <(find src/windows \( -name '*.h' -o -name '*.cpp' \) ! -name WinPrinter.cpp \
  ! -name WinPages.h)
if grep -ln '^#include "windows/WinPrinter.h"' "${pageWindows[@]}"; then
  echo "a window includes the owner of the page windows"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "rooms: every include stays in its room or below"
exit $((failures > 0))
