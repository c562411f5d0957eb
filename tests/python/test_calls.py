"""Calls by name from Python against the same calls in a quendrik script: the same printed values,
the same failures, the same window behaviour; and the Python side of the idiom (com_error,
AttributeError, value conversion, release)."""

import copy
import ctypes
import fractions
import gc
import math
import pathlib
import pickle
import threading

import pytest

import corvantile
from conftest import LIBRARY, quendrik

DISP_E_EXCEPTION = -2147352567
DISP_E_OVERFLOW = -2147352566
DISP_E_TYPEMISMATCH = -2147352571
DISP_E_BADPARAMCOUNT = -2147352562
DISP_E_MEMBERNOTFOUND = -2147352573
DISP_E_PARAMNOTOPTIONAL = -2147352561
DISP_E_PARAMNOTFOUND = -2147352572
RPC_E_WRONG_THREAD = -2147417842

# The system's text of each code, which pywintypes gives as com_error's strerror.
SYSTEM_TEXT = {
    DISP_E_EXCEPTION: "Exception occurred.",
    DISP_E_OVERFLOW: "Out of present range.",
    DISP_E_TYPEMISMATCH: "Type mismatch.",
    DISP_E_BADPARAMCOUNT: "Invalid number of parameters.",
    DISP_E_MEMBERNOTFOUND: "Member not found.",
    DISP_E_PARAMNOTOPTIONAL: "Parameter not optional.",
    DISP_E_PARAMNOTFOUND: "Parameter not found.",
    RPC_E_WRONG_THREAD:
        "The application called an interface that was marshalled for a different thread.",
}


class Statement:
    def __init__(self, kind, member, args=()):
        self.kind, self.member, self.args = kind, member, tuple(args)

    @staticmethod
    def literal(value):
        if value is corvantile.Empty:
            return "Empty"
        if value is None:
            return "Null"
        if isinstance(value, bool):
            return "True" if value else "False"
        if isinstance(value, str):
            return '"' + value.replace('"', '""') + '"'
        return repr(value)

    def script_line(self):
        args = ", ".join(self.literal(a) for a in self.args)
        if self.kind == "put":
            return "%s = %s" % (self.member, args)
        if self.kind == "print":
            return "Print " + self.member
        return "%s %s" % (self.member, args)

    def run(self, obj):
        """What quendrik would print for the statement on standard output, or None."""
        if self.kind == "put":
            setattr(obj, self.member, self.args[0])
            return None
        if self.kind == "print":
            value = getattr(obj, self.member)
            return "" if value is corvantile.Empty else "Null" if value is None else str(value)
        assert getattr(obj, self.member)(*self.args) is None
        return None


def Call(member, *args):
    return Statement("call", member, args)


def Put(member, value):
    return Statement("put", member, [value])


def Print(member):
    return Statement("print", member)


# How quendrik words a call's own failure; {n} is the argument at fault, counted from the first.
QUENDRIK_WORDS = {
    DISP_E_BADPARAMCOUNT: "wrong number of arguments",
    DISP_E_TYPEMISMATCH: "type mismatch in argument {n}",
    DISP_E_OVERFLOW: "argument {n} is out of range",
    DISP_E_PARAMNOTOPTIONAL: "argument {n} is missing",
    DISP_E_MEMBERNOTFOUND: "the member cannot be used this way",
}


def through_python(obj, statements):
    """Standard output and the failure report as quendrik gives them, from Python calls: the
    server's description of an exception, else quendrik's words for the code and argerror."""
    out = []
    for n, st in enumerate(statements, 1):
        try:
            printed = st.run(obj)
        except AttributeError:
            return out, "s.qs:%d: %s: unknown member" % (n, st.member)
        except corvantile.com_error as e:
            hresult, text, excepinfo, argerror = e.args
            assert text == SYSTEM_TEXT[hresult], e.args
            if hresult == DISP_E_EXCEPTION:
                description = excepinfo[2]
            else:
                count = 1 if st.kind == "put" else len(st.args)
                which = "?" if argerror is None else count - argerror
                description = QUENDRIK_WORDS[hresult].format(n=which)
            return out, "s.qs:%d: %s: %s" % (n, st.member, description)
        if printed is not None:
            out.append(printed)
    return out, None


def through_quendrik(tmp_path, statements):
    script = "".join(st.script_line() + "\n" for st in statements)
    (tmp_path / "s.qs").write_text(script, encoding="utf-8")
    r = quendrik("--library", LIBRARY, "s.qs", cwd=str(tmp_path))
    reports = [line for line in r.stderr.splitlines() if line.startswith("s.qs:")]
    assert len(reports) <= 1
    assert (r.returncode == 0) == (not reports), r.stderr
    others = [line for line in r.stderr.splitlines() if line and not line.startswith("s.qs:")]
    return r.stdout.splitlines(), reports[0] if reports else None, others


CASES = {
    "values": [
        Print("Width"), Call("BeginLabel", 40, 25), Print("Height"),
        Put("ForwardPaper", 7.5), Print("ForwardPaper"), Put("ForwardPaper", 6.5),
        Print("ForwardPaper"), Put("ForwardPaper", True), Print("ForwardPaper"),
        Put("ForwardPaper", "12"), Print("ForwardPaper"), Put("ForwardPaper", corvantile.Empty),
        Print("ForwardPaper"), Put("LogFile", 'журнал "1".log'), Print("LogFile"),
        Put("LogFile", corvantile.Empty), Print("LogFile"), Put("LogFile", 2.25),
        Print("LogFile"), Put("LogFile", False), Print("LogFile"), Call("ErrorClear"),
        Print("ErrorDescription"), Print("ErrorType"),
        Call("EZPrintLabel", 1, "FILE", "x"), Print("ErrorDescription"), Print("ErrorType"),
    ],
    "unknown member": [Print("Width"), Call("Frobnicate", 1), Print("Height")],
    "unknown property": [Put("Frobnicate", 1)],
    "argument count": [Call("BeginLabel", 30)],
    "type mismatch": [Call("BeginLabel", "abc", 20)],
    "beyond 32 bits": [Call("BeginLabel", 30, 3000000000)],
    "beyond 64 bits": [Call("BeginLabel", 10**20, 30)],
    "beyond reals": [Call("BeginLabel", 30, -(10**400))],
    "read-only": [Put("Width", 5)],
    "server failure": [Call("DrawLine", 0, 0, 268435456, 0, 1)],
    "null string": [Put("LogFile", None)],
    "null destination": [Call("EZPrintLabel", 1, None, "x")],
    "empty destination": [Call("EZPrintLabel", 1, corvantile.Empty, "x"),
                          Print("ErrorDescription")],
    "windows": [
        Call("PreviewLabel"), Print("ErrorType"), Call("EZSetupDialog"), Call("About"),
        Call("WinBeginNewDocument"), Call("WinAddCurrentLabel", 10, 10), Call("WinPreview"),
        Print("ErrorType"), Print("ErrorDescription"),
    ],
}


@pytest.mark.parametrize("name", list(CASES))
def test_same_as_quendrik(name, label, tmp_path, capfd):
    statements = CASES[name]
    expected_out, expected_report, expected_messages = through_quendrik(tmp_path, statements)
    capfd.readouterr()
    out, report = through_python(label, statements)
    corvantile.ServiceWindows(True)  # returns at once without a display, as quendrik's does
    messages = [line for line in capfd.readouterr().err.splitlines() if line]
    assert out == expected_out
    assert report == expected_report
    assert messages == expected_messages


def test_the_cases_cover_what_they_name(tmp_path):
    # Guards the table: each failure case fails, the value and window cases do not.
    for name, statements in CASES.items():
        _, report, messages = through_quendrik(tmp_path, statements)
        assert (report is None) == (name in ("values", "windows", "empty destination")), name
    assert len(through_quendrik(tmp_path, CASES["windows"])[2]) >= 3


def test_failures_raise_com_error_in_pywintypes_order(label):
    with pytest.raises(corvantile.com_error) as failed:
        label.DrawLine(0, 0, 268435456, 0, 1)
    e = failed.value
    hresult, text, excepinfo, argerror = e.args
    assert (hresult, text, argerror) == (DISP_E_EXCEPTION, "Exception occurred.", None)
    wcode, source, description, helpfile, helpcontext, scode = excepinfo
    assert (wcode, source, helpfile, helpcontext) == (0, "Corvantile.LabelImage", None, 0)
    assert description == "Range check error: 2147483648 does not fit a 32-bit integer"
    assert scode < 0
    assert (e.hresult, e.strerror, e.excepinfo, e.argerror) == e.args

    # Failures of the call itself carry no exception: strerror is the system's text for the
    # code, as pywintypes gives it; argerror counts from the last argument.
    cases = [
        (lambda: label.BeginLabel(30, 3000000000), DISP_E_OVERFLOW, "Out of present range.", 0),
        (lambda: label.BeginLabel(2**31, 30), DISP_E_OVERFLOW, "Out of present range.", 1),
        (lambda: label.BeginLabel("abc", 20), DISP_E_TYPEMISMATCH, "Type mismatch.", 1),
        (lambda: label.DrawLine(0, 0, 9, 9, "x"), DISP_E_TYPEMISMATCH, "Type mismatch.", 0),
        (lambda: label.BeginLabel(30), DISP_E_BADPARAMCOUNT, "Invalid number of parameters.",
         None),
        (lambda: setattr(label, "Width", 5), DISP_E_MEMBERNOTFOUND, "Member not found.", None),
    ]
    for call, code, strerror, position in cases:
        with pytest.raises(corvantile.com_error) as failed:
            call()
        assert failed.value.args == (code, strerror, None, position)
    assert label.Width == 30  # nothing above reached the label


def test_unknown_members_are_attribute_errors(label):
    with pytest.raises(AttributeError, match="Frobnicate"):
        label.Frobnicate
    with pytest.raises(AttributeError):
        label.Frobnicate = 1
    assert not hasattr(label, "_private")
    assert hasattr(label, "width") and label.width == label.Width  # names match in any case
    assert {"BeginLabel", "Width", "LogFile"} <= set(dir(label))


def test_objects_are_not_copied(label):
    for duplicate in (copy.copy, copy.deepcopy, pickle.dumps):
        with pytest.raises(TypeError):
            duplicate(label)


def test_calls_from_another_thread_are_refused(label):
    failures = []

    def read():
        try:
            label.Width
        except corvantile.com_error as e:
            failures.append(e.args)

    thread = threading.Thread(target=read)
    thread.start()
    thread.join()
    assert [f[:2] for f in failures] == [(RPC_E_WRONG_THREAD, SYSTEM_TEXT[RPC_E_WRONG_THREAD])]
    assert failures[0][2][2] == "the object belongs to another thread"
    assert label.Width == 30


def test_methods_and_properties(label):
    assert label.BeginLabel(58, 40) is None
    assert (label.Width, label.Height) == (58, 40)
    method = label.BeginLabel
    method(20, 10)
    assert label.Width == 20
    label.Darkness = 7
    assert label.Darkness == 7 and isinstance(label.Darkness, int)
    assert label.LogFile == "" and isinstance(label.ErrorDescription, str)


VALUES = [
    (0, 3, 0), (-1, 3, -1), (2**31 - 1, 3, 2**31 - 1), (-(2**31), 3, -(2**31)),
    (2**31, 5, float(2**31)), (-(2**31) - 1, 5, float(-(2**31) - 1)), (10**400, 5, math.inf),
    (2.5, 5, 2.5), (True, 11, True), (False, 11, False), ("", 8, ""),
    ("Этикетка «№1» 𝄞", 8, "Этикетка «№1» 𝄞"), (None, 1, None),
    (corvantile.Empty, 0, corvantile.Empty), (pathlib.PurePosixPath("/a b/c.prn"), 8, "/a b/c.prn"),
    (fractions.Fraction(5, 2), 5, 2.5),
]


@pytest.mark.parametrize("value, vt, back", VALUES)
def test_values_to_variants_and_back(label, value, vt, back):
    server = label._server
    v = corvantile._ole.VARIANT()
    server.VariantInit(ctypes.byref(v))
    try:
        server.to_variant(value, v)
        assert v.vt == vt
        result = server.from_variant(v)
        assert result == back and type(result) is type(back)
    finally:
        server.VariantClear(ctypes.byref(v))


@pytest.mark.parametrize("value", [object(), b"bytes", [1], 1j])
def test_values_without_a_variant_form(label, value):
    with pytest.raises(TypeError):
        label.LogFile = value
    assert label.LogFile == ""


def test_objects_are_released_when_collected():
    library = ctypes.CDLL(LIBRARY)
    gc.collect()
    assert library.DllCanUnloadNow() == 0

    obj = corvantile.Dispatch("Corvantile.LabelImage", library=LIBRARY)
    method = obj.BeginLabel
    assert library.DllCanUnloadNow() == 1
    del obj
    gc.collect()
    assert library.DllCanUnloadNow() == 1  # the method still holds the object
    del method
    gc.collect()
    assert library.DllCanUnloadNow() == 0

    with corvantile.Dispatch("Corvantile.LabelImage", library=LIBRARY) as obj:
        assert library.DllCanUnloadNow() == 1
    assert library.DllCanUnloadNow() == 0
    with pytest.raises(ValueError):
        obj.Width
    del obj
    gc.collect()
    assert library.DllCanUnloadNow() == 0
