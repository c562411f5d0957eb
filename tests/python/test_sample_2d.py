"""The shipping label with two-dimensional symbols, from examples/python/sample_2d.py and from
examples/sample_2d.qs run by quendrik: both leave the same bytes behind, and an independent reader
finds every symbol in the bitmap with exactly its value."""

import os
import subprocess
import sys

import pytest

import corvantile
from conftest import QUENDRIK, ROOT, register

FILES = ["sample-2d-ez4.prn", "sample-2d-citizen521.prn", "sample-2d.bmp", "sample-2d.emf"]
ZXING = "/usr/bin/ZXingReader"


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    base = tmp_path_factory.mktemp("sample_2d")
    package = os.path.dirname(os.path.dirname(os.path.abspath(corvantile.__file__)))
    env = dict(os.environ, QUENDRIK_REGISTRY=str(base / "classes.ini"),
               XDG_CONFIG_DIRS=str(base / "xdg"), PYTHONPATH=package)
    register(env=env)
    result = {}
    for host in ("quendrik", "python"):
        out = base / host
        out.mkdir()
        if host == "quendrik":
            with open(os.path.join(ROOT, "examples", "sample_2d.qs"), encoding="utf-8") as f:
                script = f.read().replace('"out/', '"%s/' % out)
            (out / "sample_2d.qs").write_text(script, encoding="utf-8")
            command = [QUENDRIK, str(out / "sample_2d.qs")]
        else:
            command = [sys.executable, os.path.join(ROOT, "examples", "python", "sample_2d.py"),
                       str(out)]
        r = subprocess.run(command, capture_output=True, text=True, env=env, cwd=str(base),
                           timeout=60)
        result[host] = (out, r)
    return result


def test_both_hosts_draw_every_symbol(runs):
    for host, (_, r) in runs.items():
        assert r.returncode == 0, "%s: %s" % (host, r.stderr)
        # ErrorDescription, LastBarcodeError, ErrorDescription: nothing refused, nothing failed.
        assert r.stdout == "\n\n\n", host
    assert runs["python"][1].stdout == runs["quendrik"][1].stdout


@pytest.mark.parametrize("name", FILES)
def test_printer_scripts_and_images_are_byte_identical(runs, name):
    with open(runs["quendrik"][0] / name, "rb") as f:
        expected = f.read()
    assert len(expected) > 0
    with open(runs["python"][0] / name, "rb") as f:
        assert f.read() == expected


def test_the_bitmap_carries_the_three_symbols(runs):
    r = subprocess.run([ZXING, str(runs["python"][0] / "sample-2d.bmp")], capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    found = {}
    for block in r.stdout.strip().split("\n\n"):
        fields = dict(line.split(":", 1) for line in block.splitlines() if ":" in line)
        found[fields["Format"].strip()] = (fields["Identifier"].strip(),
                                           fields["Text"].strip()[1:-1])
    assert found == {
        "DataMatrix": ("]d2", "01095060001343521726123110AB12"),
        "QRCode": ("]Q1", "Заказ 42: 3 места, хрупкое"),
        "PDF417": ("]L2", "SHIP-2026-000042 WEIGHT 12.5 KG DEST MURMANSK"),
    }
