"""The built library and the quendrik host, reached as a Python program and a script host reach
them. CORVANTILE_LIBRARY and QUENDRIK_PATH name them (CTest sets both); each test gets a private
classes root."""

import atexit
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
BUILD = os.path.join(ROOT, "build", "bin")
LIBRARY = os.environ.get("CORVANTILE_LIBRARY") or os.path.join(BUILD, "libcorvantile.so")
QUENDRIK = os.environ.get("QUENDRIK_PATH") or os.path.join(BUILD, "quendrik")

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
    """A private scheduler with one raw queue, "office", so that label objects have a page
    printer; yields its socket, for CUPS_SERVER. Set up as the C++ suites' CupsServer does it."""
    root = os.geteuid() == 0
    folder = tempfile.mkdtemp(prefix="corvantile-cups.")
    os.chmod(folder, 0o755)
    for sub in ("root", "spool", "cache", "state", "log", "tmp"):
        os.mkdir(os.path.join(folder, sub))
        # The scheduler runs jobs as lp when started by root, and lp writes these.
        if root and sub not in ("root", "state"):
            lp = pwd.getpwnam("lp")
            os.chown(os.path.join(folder, sub), lp.pw_uid, lp.pw_gid)
    sock = os.path.join(folder, "cups.sock")
    files = os.path.join(folder, "root", "cups-files.conf")
    conf = os.path.join(folder, "root", "cupsd.conf")
    with open(files, "w") as f:
        for key, sub in (("ServerRoot", "root"), ("RequestRoot", "spool"), ("TempDir", "tmp"),
                         ("CacheDir", "cache"), ("StateDir", "state")):
            f.write("%s %s\n" % (key, os.path.join(folder, sub)))
        for log in ("ErrorLog", "AccessLog", "PageLog"):
            f.write("%s %s\n" % (log, os.path.join(folder, "log", log.lower())))
        f.write("ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
        if root:
            f.write("User lp\nGroup lp\nSystemGroup root\n")
    with open(conf, "w") as f:
        f.write("Listen %s\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                % sock)
    scheduler = subprocess.Popen(["cupsd", "-f", "-c", conf, "-s", files],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 15
        while True:
            assert scheduler.poll() is None, "cupsd exited at start"
            try:
                with socket.socket(socket.AF_UNIX) as probe:
                    probe.connect(sock)
                break
            except OSError:
                assert time.monotonic() < deadline, "cupsd did not start listening"
                time.sleep(0.02)
        added = subprocess.run(["lpadmin", "-h", sock, "-p", "office", "-E",
                                "-v", "socket://127.0.0.1:9", "-m", "raw"],
                               capture_output=True, text=True, timeout=30)
        assert added.returncode == 0, added.stderr
        yield sock
    finally:
        scheduler.terminate()
        try:
            scheduler.wait(timeout=10)
        except subprocess.TimeoutExpired:
            scheduler.kill()
            scheduler.wait()
        shutil.rmtree(folder, ignore_errors=True)
