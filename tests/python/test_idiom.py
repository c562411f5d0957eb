"""The pywin32 habits a Python user brings: ProgIDs in any case, one code for each cause of a failed
creation with a word on how to register, arguments named by the type library's parameter names,
and a library installed on the machine found without a registration."""

import os
import sysconfig

import pytest

import corvantile
from corvantile import _registry
from conftest import LIBRARY, register

CLSID = "{E92B59C3-1C08-4D3C-95D1-E390E99ECDDA}"
CO_E_CLASSSTRING = -2147221005
REGDB_E_CLASSNOTREG = -2147221164
DISP_E_BADPARAMCOUNT = -2147352562
DISP_E_PARAMNOTOPTIONAL = -2147352561
REGISTER_HINT = "run quendrik --register (or install the libcorvantile1 package)"


def add_classes(file, text):
    """More keys in a classes root the library wrote, as QSettings writes them."""
    with open(file, "a", encoding="utf-8") as f:
        f.write("\n" + text)


def creation(progid, **options):
    """(code, strerror, description) of a failed Dispatch, or the new object's Width."""
    try:
        with corvantile.Dispatch(progid, **options) as label:
            return label.Width
    except corvantile.com_error as e:
        hresult, strerror, excepinfo, argerror = e.args
        assert argerror is None and excepinfo[5] == hresult
        return hresult, strerror, excepinfo[2]


def test_progids_in_any_case_and_one_code_for_each_cause(private_registry):
    register()
    add_classes(private_registry,
                "[Orphan.Class]\nClsid\\Default={00000000-0000-0000-0000-0000000000AA}\n"
                "[Broken.Class]\nClsid\\Default=not a class id\n")
    cases = [
        ("Corvantile.LabelImage", 30),
        ("corvantile.labelimage", 30),
        ("CORVANTILE.LABELIMAGE", 30),
        ("cORVANTILE.lABELiMAGE", 30),
        (CLSID.lower(), 30),
        ("Corvantile.LabelImages", CO_E_CLASSSTRING),
        ("Corvantile", CO_E_CLASSSTRING),
        ("Broken.Class", CO_E_CLASSSTRING),
        ("Orphan.Class", REGDB_E_CLASSNOTREG),
        ("ORPHAN.class", REGDB_E_CLASSNOTREG),
        ("{00000000-0000-0000-0000-0000000000aa}", REGDB_E_CLASSNOTREG),
    ]
    texts = {CO_E_CLASSSTRING: "Invalid class string", REGDB_E_CLASSNOTREG: "Class not registered"}
    for progid, expected in cases:
        got = creation(progid)
        if expected == 30:
            assert got == 30, (progid, got)
            continue
        code, strerror, description = got
        assert (code, strerror) == (expected, texts[expected]), (progid, got)
        assert description.startswith("class " + progid + " "), description
        assert description.endswith("; " + REGISTER_HINT), description


def test_a_progid_in_any_case_with_a_library_and_no_registration():
    for progid in ["corvantile.labelimage", "CORVANTILE.LabelImage", CLSID.lower()]:
        assert creation(progid, library=LIBRARY) == 30
    code, strerror, description = creation("Other.Class", library=LIBRARY)
    assert (code, strerror) == (CO_E_CLASSSTRING, "Invalid class string")
    assert REGISTER_HINT in description


def installed(folder):
    folder.mkdir(parents=True)
    (folder / _registry.LIBRARY_NAME).symlink_to(os.path.realpath(LIBRARY))


def test_an_installed_library_serves_without_a_registration(tmp_path, private_registry,
                                                             monkeypatch):
    folders = [tmp_path / "usr-local-lib", tmp_path / "usr-lib"]
    monkeypatch.setattr(_registry, "LIBRARY_FOLDERS", [str(f) for f in folders])
    assert creation("Corvantile.LabelImage")[0] == CO_E_CLASSSTRING
    installed(folders[1])
    assert _registry.installed_library() == str(folders[1] / "libcorvantile.so.1")
    for progid in ["Corvantile.LabelImage", "corvantile.LABELIMAGE", CLSID]:
        assert creation(progid) == 30, progid
    # Only for the LabelImage class.
    assert creation("Other.Class")[0] == CO_E_CLASSSTRING
    # A registration comes first, even one whose library is gone ...
    gone = tmp_path / "gone.so"
    add_classes(private_registry, "[Corvantile.LabelImage]\nClsid\\Default=%s\n[CLSID]\n"
                "%%7BE92B59C3-1C08-4D3C-95D1-E390E99ECDDA%%7D\\InprocServer32\\Default=%s\n"
                % (CLSID, gone))
    code, _, description = creation("Corvantile.LabelImage")
    assert description.startswith("cannot load " + str(gone)), description
    # ... and a class registered without a server takes the installed one.
    private_registry.write_text("[Corvantile.LabelImage]\nClsid\\Default=%s\n" % CLSID)
    assert creation("Corvantile.LabelImage") == 30


def test_installed_libraries_are_looked_for_where_the_packages_put_them():
    folders = _registry._library_folders()
    assert folders.index("/usr/local/lib") < folders.index("/usr/lib")
    assert all(f.startswith(("/usr/local/", "/usr/")) for f in folders)
    arch = sysconfig.get_config_var("MULTIARCH")
    if arch:
        assert folders[0] == "/usr/local/lib/" + arch and "/usr/lib/" + arch in folders


def saved(label, path):
    label.SaveLabelToFile(str(path))
    assert label.ErrorType == 0, label.ErrorDescription
    return path.read_bytes()


def test_named_arguments_by_the_type_librarys_parameter_names(label, tmp_path):
    sizes = [
        ((), {"Width": 58, "Height": 40}),
        ((), {"Height": 40, "Width": 58}),
        ((58,), {"Height": 40}),
        ((), {"width": 58, "HEIGHT": 40}),
    ]
    for args, named in sizes:
        label.BeginLabel(20, 10)
        assert label.BeginLabel(*args, **named) is None
        assert (label.Width, label.Height) == (58, 40), (args, named)
    label.beginlabel(Width=30, height=20)
    assert (label.Width, label.Height) == (30, 20)

    # Every value reaches its own parameter: the same picture as the positional call.
    label.BeginLabel(30, 20)
    label.DrawRectangle(3, 4, 17, 12, 2)
    label.DrawText(2, 2, 28, 10, "Ab", "Arial", 8, "", 204, 0, 0, 0, 0, 0)
    positional = saved(label, tmp_path / "positional.bmp")
    label.BeginLabel(30, 20)
    label.DrawRectangle(3, 4, LineSize=2, bottom=12, Right=17)
    label.DrawText(2, 2, 28, 10, "Ab", "Arial", 8, "", 204, 0, 0, WordWrap=0, WordBreak=0,
                   VAlign=0)
    assert saved(label, tmp_path / "named.bmp") == positional
    label.BeginLabel(30, 20)
    label.DrawRectangle(3, 4, LineSize=2, Bottom=17, Right=12)  # two swapped: another picture
    assert saved(label, tmp_path / "swapped.bmp") != positional


def test_named_arguments_that_do_not_fit(label):
    label.BeginLabel(30, 20)
    # Left out: the server says which one it needs, counted from the last as argerror is.
    with pytest.raises(corvantile.com_error) as failed:
        label.BeginLabel(Height=40)
    assert failed.value.args == (DISP_E_PARAMNOTOPTIONAL, "Parameter not optional.", None, 1)
    with pytest.raises(corvantile.com_error) as failed:
        label.DrawRectangle(1, 2, 3, Bottom=4)
    assert failed.value.args == (DISP_E_PARAMNOTOPTIONAL, "Parameter not optional.", None, 0)
    with pytest.raises(corvantile.com_error) as failed:
        label.BeginLabel(1, 2, 3, Height=3)
    assert failed.value.args[:2] == (DISP_E_BADPARAMCOUNT, "Invalid number of parameters.")
    # A name the member does not have, or one given twice, as a Python function refuses them.
    for call, text in [
        (lambda: label.BeginLabel(58, Depth=3), "unexpected keyword argument 'Depth'"),
        (lambda: label.BeginLabel(58, width=40), "multiple values for argument 'Width'"),
    ]:
        with pytest.raises(TypeError, match=text):
            call()
    assert (label.Width, label.Height) == (30, 20)  # nothing above reached the label
