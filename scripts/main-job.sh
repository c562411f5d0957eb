#!/usr/bin/env bash
# The main job: install, build, compose the sample label and write what it renders to out/.
# Needs no printer and no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
mkdir -p out
"${BUILD_DIR:-build}/examples/sample_label" out
ls -l out
