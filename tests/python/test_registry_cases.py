"""The classes root read as the library reads it: the cases of tests/data/classes_root_cases.json,
which the library's own tests (tests/hosts/registry_test.cpp) read too."""

import contextlib
import json
import os
import stat
import threading

import pytest

import corvantile
from corvantile import _ole, _registry
from conftest import LIBRARY, quendrik

TABLE = os.path.join(os.path.dirname(__file__), os.pardir, "data", "classes_root_cases.json")
with open(TABLE, encoding="utf-8") as f:
    CASES = json.load(f)["cases"]


def make(case, which, path):
    """The file a case gives as text, hex bytes, a FIFO or a folder; nothing when it gives none."""
    kind = case.get(which + "_kind")
    if kind is None and which not in case and which + "_hex" not in case:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "folder":
        os.mkdir(path)
    else:
        data = (bytes.fromhex(case[which + "_hex"]) if which + "_hex" in case
                else case[which].encode("utf-8", "surrogatepass"))
        with open(path, "wb") as f:
            f.write(data)


@contextlib.contextmanager
def fifo_rescue(fifos):
    """From five seconds on, opens the FIFOs for writing again and again until the block is done,
    so that a reader waiting for a writer fails the test instead of hanging it."""
    done = threading.Event()
    needed = []

    def rescue():
        if done.wait(5):
            return
        needed.append(True)
        while True:
            for fifo in fifos:
                with contextlib.suppress(OSError):
                    os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            if done.wait(0.1):
                return

    thread = threading.Thread(target=rescue, daemon=True)
    thread.start()
    try:
        yield
    finally:
        done.set()
        thread.join()
    assert not needed, "a reader waited for a writer of a FIFO"


def expect_defaults(defaults, when):
    for key, expected in defaults.items():
        assert _registry.default_value(key) == expected, (when, key)


def expect_kept(kept, path, when):
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    at = 0
    for line in kept:
        assert line in lines[at:], (when, line, lines)
        at = lines.index(line, at) + 1


@pytest.mark.parametrize("case", CASES, ids=[c["name"] for c in CASES])
def test_case(case, tmp_path, monkeypatch):
    user = str(tmp_path / "classes.ini")
    system = str(tmp_path / "xdg" / "Morvexant" / "ClassesRoot.ini")
    monkeypatch.setenv("QUENDRIK_REGISTRY", user)
    monkeypatch.setenv("XDG_CONFIG_DIRS", str(tmp_path / "xdg"))
    make(case, "user", user)
    make(case, "system", system)
    fifos = [path for which, path in (("user", user), ("system", system))
             if case.get(which + "_kind") == "fifo"]

    if "refused" in case:
        text = case["refused"].replace("{file}", system if "system_kind" in case else user)
        with fifo_rescue(fifos):
            with pytest.raises(_registry.Refused) as refused:
                _registry.default_value("Test.Class\\Clsid")
            assert str(refused.value) == text
            with pytest.raises(corvantile.com_error) as failed:
                corvantile.Dispatch("Corvantile.LabelImage")
            assert failed.value.hresult == _ole.REGDB_E_READREGDB
            assert failed.value.excepinfo[2] == text
    else:
        expect_defaults(case["defaults"], "read")

    registration = case.get("register")
    if registration is None:
        return
    with fifo_rescue(fifos):
        r = quendrik("--library", LIBRARY, "--register")
    assert r.returncode == registration["status"], r.stderr
    if r.returncode != 0:
        assert case["refused"].replace("{file}", user) in r.stderr
        assert stat.S_ISFIFO(os.lstat(user).st_mode) or case.get("user_kind") != "fifo"
        return
    assert r.stderr == ""
    expect_kept(registration["kept"], user, "registered")
    expect_defaults(registration["defaults"], "registered")
    with corvantile.Dispatch("Corvantile.LabelImage") as label:
        assert label.Width == 30
    r = quendrik("--unregister")
    assert r.returncode == 0, r.stderr
    expect_kept(registration["kept"], user, "unregistered")
    expect_defaults(registration["unregistered"], "unregistered")
