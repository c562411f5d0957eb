#!/usr/bin/env bash
# The main job: install, build, register the server in a private classes root and run the
# example call scripts through the quendrik host; the sample label is also rendered to out/.
# Needs no printer and no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
source scripts/build-dir.sh
export QUENDRIK_REGISTRY=${QUENDRIK_REGISTRY:-$build_dir/classes.ini}
mkdir -p out
# A plain file stands in for the parallel port of the paper commands.
: > out/lpt1.bin
export QUENDRIK_PORT_LPT1=$PWD/out/lpt1.bin
rm -f out/thermal.log
# The page documents need an installed printer: a private scheduler stands in for one.
cups_dir=$(mktemp -d /tmp/corvantile-main-cups.XXXXXX)
trap 'bash scripts/private-cups.sh stop "$cups_dir"; rm -rf "$cups_dir" || true' EXIT
bash scripts/private-cups.sh start "$cups_dir"
export CUPS_SERVER=$cups_dir/cups.sock
"$build_dir/bin/quendrik" --register
for script in examples/*.qs; do
  echo "== $script"
  "$build_dir/bin/quendrik" "$script"
done
# The sample label again from Python, into out/python/ with a port file of its own.
echo "== examples/python/sample_label.py"
mkdir -p out/python && : > out/python/lpt1.bin && rm -f out/python/thermal.log
QUENDRIK_PORT_LPT1=$PWD/out/python/lpt1.bin PYTHONPATH=python /usr/bin/python3 -B \
  examples/python/sample_label.py out/python
echo "== examples/python/sample_2d.py"
PYTHONPATH=python /usr/bin/python3 -B examples/python/sample_2d.py out/python
# A batch: one shipping label a record of a CSV, through quendrik and again from Python, which
# must give the same files.
echo "== examples/batch/shipping_label.qs for each record of examples/batch/orders.csv"
mkdir -p out/batch
"$build_dir/bin/quendrik" --data examples/batch/orders.csv examples/batch/shipping_label.qs
echo "== examples/python/batch_from_csv.py"
PYTHONPATH=python /usr/bin/python3 -B examples/python/batch_from_csv.py out/python
for file in out/batch/*; do cmp "$file" "out/python/batch/${file##*/}"; done
echo "the batch's $(ls out/batch | wc -l) files from quendrik and from Python are the same"
"$build_dir/examples/sample_label" out
"$build_dir/examples/screenshots" out/screenshots
"$build_dir/examples/pdf417_label" out
ls -l out
