#!/usr/bin/env bash
# The client helper library brings no Qt of its own into a host: a C++ or Python host that loads
# it has only the server's Qt, once the server is loaded. Neither the library nor anything it
# needs, directly or not, is a Qt library.
# Usage: client_without_qt_test.sh LIBRARY
set -euo pipefail
library=$1
needed=$(ldd "$library")
if [ -z "$needed" ]; then
  echo "ldd lists nothing for $library"
  exit 1
fi
if grep -i 'libQt' <<< "$needed"; then
  echo "the client helper loads Qt"
  exit 1
fi
echo "the client helper needs $(wc -l <<< "$needed") libraries, none of them Qt"
