"""The sample label from examples/python/sample_label.py and from examples/sample_label.qs run by
quendrik: both create the object by its ProgID and must leave the same bytes behind."""

import os
import re
import subprocess
import sys

import pytest
from PIL import Image

import corvantile
from conftest import QUENDRIK, ROOT, register

FILES = ["sample-ez2.prn", "sample-ez4.prn", "sample-citizen521.prn", "sample.bmp", "sample.pcx",
         "sample.wmf", "sample.emf"]


def _read(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    base = tmp_path_factory.mktemp("sample")
    # The example imports the module these tests import.
    package = os.path.dirname(os.path.dirname(os.path.abspath(corvantile.__file__)))
    env = dict(os.environ, QUENDRIK_REGISTRY=str(base / "classes.ini"),
               XDG_CONFIG_DIRS=str(base / "xdg"), PYTHONPATH=package)
    register(env=env)
    result = {}
    for host in ("quendrik", "python"):
        out = base / host
        out.mkdir()
        port = out / "lpt1.bin"
        port.write_bytes(b"")
        host_env = dict(env, QUENDRIK_PORT_LPT1=str(port))
        if host == "quendrik":
            with open(os.path.join(ROOT, "examples", "sample_label.qs"), encoding="utf-8") as f:
                script = f.read()
            logo = os.path.join(ROOT, "examples", "logo.bmp")
            assert script.count('"examples/logo.bmp"') == 1
            script = script.replace('"examples/logo.bmp"', '"%s"' % logo)
            script = script.replace('"out/', '"%s/' % out)
            (out / "sample.qs").write_text(script, encoding="utf-8")
            command = [QUENDRIK, str(out / "sample.qs")]
        else:
            command = [sys.executable, os.path.join(ROOT, "examples", "python", "sample_label.py"),
                       str(out)]
        r = subprocess.run(command, capture_output=True, text=True, env=host_env, cwd=str(base),
                           timeout=60)
        result[host] = (out, r)
    return result


def test_both_hosts_run_the_label_to_the_end(runs):
    for host, (_, r) in runs.items():
        assert r.returncode == 0, "%s: %s" % (host, r.stderr)
    # What the scripts print (error texts, error types, the port) is the same line for line.
    assert runs["python"][1].stdout == runs["quendrik"][1].stdout
    assert runs["python"][1].stdout.splitlines()[-1] == "1"


@pytest.mark.parametrize("name", FILES)
def test_printer_scripts_and_images_are_byte_identical(runs, name):
    expected = _read(runs["quendrik"][0] / name)
    assert len(expected) > 0
    assert _read(runs["python"][0] / name) == expected


@pytest.mark.parametrize("name", ["sample.bmp", "sample.pcx"])
def test_images_are_the_label(runs, name):
    with Image.open(runs["python"][0] / name) as image:
        assert image.size == (58 * 8, 40 * 8)
        assert sorted(image.convert("L").getcolors()) != [(58 * 8 * 40 * 8, 255)]


def test_paper_motion_and_job_log_match(runs):
    (q, _), (p, _) = runs["quendrik"], runs["python"]
    assert _read(q / "lpt1.bin") != b""
    assert _read(p / "lpt1.bin") == _read(q / "lpt1.bin")

    def log(out):
        text = (out / "thermal.log").read_text(encoding="cp1251")
        text = text.replace(str(out), "OUT")
        return re.sub(r"Job started : \S+", "Job started : TIME", text)

    assert log(q).count("\n") == 7
    assert log(p) == log(q)
