"""`pip install ./python` into a virtual environment of the test's own, offline (--no-index): the
installed copy, not the checkout, is imported, creates objects by ProgID with the built library,
ships its type stubs, leaves the checkout as it was, and is removed again by pip uninstall."""

import os
import subprocess
import sys

import pytest

from conftest import LIBRARY, ROOT, register

SOURCE = os.path.join(ROOT, "python")
PACKAGE = os.path.join(SOURCE, "corvantile")

USE = r"""
import os, sys
import corvantile
print(os.path.dirname(corvantile.__file__))
with corvantile.Dispatch("corvantile.labelimage") as label:
    label.BeginLabel(Width=58, Height=40)
    print(label.Width, label.Height)
    print(os.path.realpath(label._server.path))
"""


def tree(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, files in os.walk(folder) for f in files)


@pytest.fixture
def environment(tmp_path, private_registry):
    """(python of a new virtual environment, the environment its programs run in)."""
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True, timeout=120)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("PIP_", "PYTHON")) and k != "VIRTUAL_ENV"}
    # No compiled files in the checkout, as everywhere in the suite.
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_CACHE_DIR="1",
               PIP_NO_INPUT="1", PYTHONNOUSERSITE="1", PYTHONDONTWRITEBYTECODE="1")
    register()
    return str(venv / "bin" / "python"), env


def run(python, env, *args):
    r = subprocess.run([python, *args], capture_output=True, text=True, env=env, cwd=ROOT,
                       timeout=240)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout


def project_version():
    """The release in CMakeLists.txt, read here on its own."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        words = f.read().split("project(corvantile VERSION ", 1)[1].split()[0]
    return ".".join(words.split(".")[:3])


def shipped():
    """The files of the package in the checkout that an install carries."""
    return sorted(f for f in os.listdir(PACKAGE) if f.endswith((".py", ".pyi")) or f == "py.typed")


def test_pip_installs_the_module_into_a_virtual_environment(environment):
    python, env = environment
    before = tree(SOURCE)
    run(python, env, "-m", "pip", "install", "--no-index", SOURCE)
    assert tree(SOURCE) == before

    site = run(python, env, "-c", "import sysconfig; print(sysconfig.get_path('purelib'))").strip()
    folder, size, library = run(python, env, "-c", USE).splitlines()
    assert folder == os.path.join(site, "corvantile")
    assert (size, library) == ("58 40", os.path.realpath(LIBRARY))  # the registered library
    installed = sorted(f for f in os.listdir(folder) if f != "__pycache__")
    assert installed == shipped() and {"__init__.pyi", "py.typed", "_typelib.py"} <= set(installed)
    for name in installed:
        with open(os.path.join(folder, name), "rb") as a:
            with open(os.path.join(PACKAGE, name), "rb") as b:
                assert a.read() == b.read(), name
    version = run(python, env, "-c",
                  "import importlib.metadata as m; print(m.version('corvantile'))")
    assert version.strip() == project_version()

    run(python, env, "-m", "pip", "uninstall", "-y", "corvantile")
    assert not os.path.exists(folder)
    r = subprocess.run([python, "-c", "import corvantile"], capture_output=True, env=env,
                       cwd="/", timeout=60)
    assert r.returncode != 0


def test_pip_installs_a_source_archive_of_the_module(environment, tmp_path):
    python, env = environment
    archive = run(python, env, "-c", "import sys; sys.path.insert(0, 'python'); "
                  "import wheel_backend; print(wheel_backend.build_sdist(sys.argv[1]))",
                  str(tmp_path)).strip()
    assert archive == "corvantile-%s.tar.gz" % project_version()
    run(python, env, "-m", "pip", "install", "--no-index", str(tmp_path / archive))
    folder, size, _ = run(python, env, "-c", USE).splitlines()
    assert size == "58 40" and folder != PACKAGE
    assert sorted(f for f in os.listdir(folder) if f != "__pycache__") == shipped()


def test_pip_installs_the_checkout_as_editable(environment):
    python, env = environment
    before = tree(SOURCE)
    run(python, env, "-m", "pip", "install", "--no-index", "--editable", SOURCE)
    assert tree(SOURCE) == before
    folder, size, _ = run(python, env, "-c", USE).splitlines()
    assert (folder, size) == (PACKAGE, "58 40")
