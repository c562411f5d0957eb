"""The built library and the quendrik host, reached as a Python program and a script host reach
them. CORVANTILE_LIBRARY and QUENDRIK_PATH name them (CTest sets both); each test gets a private
classes root."""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
BUILD = os.path.join(ROOT, "build", "bin")
LIBRARY = os.environ.get("CORVANTILE_LIBRARY") or os.path.join(BUILD, "libcorvantile.so")
QUENDRIK = os.environ.get("QUENDRIK_PATH") or os.path.join(BUILD, "quendrik")
# What the library reads in classes-root files (tests/hosts/classes_root_dump.cpp).
CLASSES_ROOT_DUMP = (os.environ.get("CLASSES_ROOT_DUMP")
                     or os.path.join(ROOT, "build", "tests", "classes_root_dump"))

# Windows close at once and message boxes go to standard error, here and in every child.
os.environ.setdefault("QUENDRIK_UI", "headless")
# Settings, window layouts and registrations go to a home of the run's own, here and in every
# child, never to the user's.
HOME = tempfile.mkdtemp(prefix="corvantile-home.")
atexit.register(shutil.rmtree, HOME, ignore_errors=True)
os.environ["HOME"] = HOME
for variable, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                         ("XDG_DATA_HOME", ".local/share"), ("XDG_STATE_HOME", ".local/state")):
    os.makedirs(os.path.join(HOME, folder))
    os.environ[variable] = os.path.join(HOME, folder)
if not os.environ.get("PYTHONPATH"):
    sys.path.insert(0, os.path.join(ROOT, "python"))

import corvantile  # noqa: E402


@pytest.fixture(autouse=True)
def private_registry(tmp_path, monkeypatch):
    """A classes root of the test's own: the user's file and no system-wide one; nor does a
    library installed on the machine stand in for a registration."""
    monkeypatch.setenv("QUENDRIK_REGISTRY", str(tmp_path / "classes.ini"))
    monkeypatch.setenv("XDG_CONFIG_DIRS", str(tmp_path / "xdg"))
    monkeypatch.setattr(corvantile._registry, "LIBRARY_FOLDERS", [str(tmp_path / "no-lib")])
    return tmp_path / "classes.ini"


@pytest.fixture
def label():
    with corvantile.Dispatch("Corvantile.LabelImage", library=LIBRARY) as obj:
        yield obj


def quendrik(*args, env=None, cwd=None):
    """Runs the host; the completed process with its output as text."""
    return subprocess.run([QUENDRIK, *args], capture_output=True, text=True, env=env, cwd=cwd,
                          timeout=60)


def register(library=LIBRARY, env=None):
    r = quendrik("--library", library, "--register", env=env)
    assert r.returncode == 0, r.stderr



@pytest.fixture(scope="session")
def installed_printer():
    """A private scheduler with one raw queue, "office" (scripts/private-cups.sh), so that label
    objects have a page printer; yields its socket, for CUPS_SERVER."""
    folder = tempfile.mkdtemp(prefix="corvantile-cups.")
    script = os.path.join(ROOT, "scripts", "private-cups.sh")
    try:
        started = subprocess.run(["bash", script, "start", folder], capture_output=True,
                                 text=True, timeout=60)
        assert started.returncode == 0, started.stderr
        yield os.path.join(folder, "cups.sock")
    finally:
        subprocess.run(["bash", script, "stop", folder], capture_output=True, timeout=60)
        shutil.rmtree(folder, ignore_errors=True)
