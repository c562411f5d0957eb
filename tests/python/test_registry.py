"""Dispatch by ProgID through classes roots written by the library's own registration: the user's
file first, then each folder of XDG_CONFIG_DIRS."""

import os

import pytest

import corvantile
from corvantile import _registry
from conftest import LIBRARY, register

CLSID = "{E92B59C3-1C08-4D3C-95D1-E390E99ECDDA}"
SERVER_KEY = "CLSID\\" + CLSID + "\\InprocServer32"
CO_E_CLASSSTRING = -2147221005
REGDB_E_CLASSNOTREG = -2147221164
CLASS_E_CLASSNOTAVAILABLE = -2147221231
ERROR_MOD_NOT_FOUND = -2147024770


def linked_library(folder):
    """The library under another name, so that a registration records that name."""
    folder.mkdir(parents=True, exist_ok=True)
    link = folder / "libcorvantile.so"
    link.symlink_to(os.path.realpath(LIBRARY))
    return str(link)


def registered(file, library=LIBRARY):
    register(library, env=dict(os.environ, QUENDRIK_REGISTRY=str(file)))


def test_awkward_paths_read_back_as_written(tmp_path):
    # Quotes, commas, blanks, a backslash, '@', '#', ';' and Cyrillic make the writer quote and
    # escape the value.
    for name in ['lib dir, "q" ; =x\\y', "Библиотека @a #b", "@lead"]:
        library = linked_library(tmp_path / name)
        registered(tmp_path / "classes.ini", library)
        assert _registry.default_value(SERVER_KEY) == library
        with corvantile.Dispatch("Corvantile.LabelImage") as label:
            assert label.Width == 30


def test_users_file_before_system_files(tmp_path, monkeypatch):
    system = [tmp_path / "xdg1", tmp_path / "xdg2"]
    monkeypatch.setenv("XDG_CONFIG_DIRS", "relative/dir:%s::%s" % tuple(system))
    assert _registry.search_files() == [str(tmp_path / "classes.ini")] + [
        str(d / "Morvexant" / "ClassesRoot.ini") for d in system]

    with pytest.raises(corvantile.com_error) as failed:
        corvantile.Dispatch("Corvantile.LabelImage")
    assert "is not registered" in failed.value.excepinfo[2]
    assert str(system[1] / "Morvexant" / "ClassesRoot.ini") in failed.value.excepinfo[2]

    registered(system[1] / "Morvexant" / "ClassesRoot.ini")
    with corvantile.Dispatch("Corvantile.LabelImage") as label:
        assert label.Height == 20

    # A registration in the user's file wins, even one whose library is gone.
    gone = linked_library(tmp_path / "gone")
    registered(tmp_path / "classes.ini", gone)
    os.remove(gone)
    with pytest.raises(corvantile.com_error) as failed:
        corvantile.Dispatch("Corvantile.LabelImage")
    assert failed.value.excepinfo[2].startswith("cannot load " + gone)

    os.remove(tmp_path / "classes.ini")
    with corvantile.Dispatch("Corvantile.LabelImage") as label:
        assert label.Height == 20


def test_system_folder_by_default(monkeypatch):
    monkeypatch.delenv("XDG_CONFIG_DIRS")
    assert _registry.search_files()[1:] == ["/etc/xdg/Morvexant/ClassesRoot.ini"]
    monkeypatch.delenv("QUENDRIK_REGISTRY")
    monkeypatch.setenv("XDG_CONFIG_HOME", "/home/someone/.cfg")
    assert _registry.search_files()[0] == "/home/someone/.cfg/Morvexant/ClassesRoot.ini"
    monkeypatch.setenv("XDG_CONFIG_HOME", "relative")
    assert _registry.search_files()[0] == os.path.expanduser("~/.config/Morvexant/ClassesRoot.ini")


def test_a_library_without_the_registry(tmp_path):
    for progid in ["Corvantile.LabelImage", CLSID]:
        with corvantile.Dispatch(progid, library=LIBRARY) as label:
            assert label.Width == 30
    # strerror is the system's text for the code; the module's account is in excepinfo.
    failures = [
        (lambda: corvantile.Dispatch("Corvantile.LabelImage"), CO_E_CLASSSTRING,
         "Invalid class string", "is not registered"),
        (lambda: corvantile.Dispatch("Other.Class", library=LIBRARY), CO_E_CLASSSTRING,
         "Invalid class string", "is not registered"),
        (lambda: corvantile.Dispatch("Corvantile.LabelImage", library=str(tmp_path / "no.so")),
         ERROR_MOD_NOT_FOUND, "The specified module could not be found.",
         "cannot load " + str(tmp_path / "no.so")),
        (lambda: corvantile.Dispatch("{00000000-0000-0000-0000-000000000001}", library=LIBRARY),
         CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class",
         "the library does not serve the LabelImage class"),
    ]
    for dispatch, code, strerror, text in failures:
        with pytest.raises(corvantile.com_error) as failed:
            dispatch()
        hresult, message, excepinfo, argerror = failed.value.args
        assert (hresult, message, argerror) == (code, strerror, None)
        assert excepinfo[0] == 0 and excepinfo[5] == code and text in excepinfo[2], excepinfo
