#!/usr/bin/env bash
# Install, build and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
source scripts/build-dir.sh
cd "$build_dir"
QUENDRIK_UI=headless ctest --output-on-failure --timeout 300 -j "$(nproc)"
