"""The members ILabelImage2 adds, reached by name from Python and from a quendrik script like every
other member: the two-dimensional symbols and LastBarcodeError."""

import pytest

import corvantile
from conftest import LIBRARY
from test_calls import Call, Print, Put, through_python, through_quendrik

DISP_E_MEMBERNOTFOUND = -2147352573
FAILURE = "ошибка печати штрих-кода : "


def test_the_type_library_text_gives_the_members_of_both_interfaces(label):
    idl = label._server.CorvantileTypeLibraryText()
    kinds, names, params = corvantile._members(idl)
    assert {"DrawPDF417", "Draw2DBarcode", "LastBarcodeError", "BeginLabel"} <= set(names)
    assert (kinds[208], kinds[209], kinds[210]) == ("method", "method", "property")
    assert (kinds[1], kinds[9], kinds[207]) == ("method", "property", "property")
    # Methods' parameter names, in order, by which arguments may be named.
    assert params[1] == ("Width", "Height")
    assert params[208][:2] == ("Left", "Top") and 9 not in params
    # Each interface's block is read: the derived ones alone give only their own members.
    start = idl.index(b"interface ILabelImage2: ILabelImage")
    only_later, later_names, _ = corvantile._members(idl[start:])
    assert sorted(only_later) == [208, 209, 210, 211]
    assert later_names == ["Draw2DBarcode", "DrawPDF417", "LastBarcodeError", "SaveLabelAs"]
    assert (kinds[211], params[211]) == ("method", ("FileName", "Format"))
    assert {"DrawPDF417", "Draw2DBarcode", "LastBarcodeError"} <= set(dir(label))


def test_last_barcode_error_after_a_refused_linear_value(label):
    assert label.LastBarcodeError == "" and isinstance(label.LastBarcodeError, str)
    # Letters are no EAN 13 value: the refusal mark is drawn and nothing is recorded.
    assert label.DrawBarcode(2, 2, 40, 20, 0, 2, "ABC", 1, 1, "Arial", 8, "", 204) is None
    reason = label.LastBarcodeError
    assert reason != ""
    assert (label.ErrorType, label.ErrorDescription) == (0, "")
    label.DrawBarcode(2, 2, 40, 20, 0, 2, "590123412345", 1, 1, "Arial", 8, "", 204)
    assert label.LastBarcodeError == ""
    # Names match in any case, as for every member.
    label.drawbarcode(2, 2, 40, 20, 0, 2, "ABC", 1, 1, "Arial", 8, "", 204)
    assert label.lastbarcodeerror == reason


def test_two_dimensional_members_by_name(label):
    # A box of one millimetre holds no symbol: recorded, with the reason in LastBarcodeError.
    assert label.Draw2DBarcode(2, 2, 3, 3, 0, 1, "HELLO", "") is None
    reason = label.LastBarcodeError
    assert reason != ""
    assert label.ErrorType == 1
    assert label.ErrorDescription == FAILURE + reason
    # A drawn symbol leaves the error state alone.
    assert label.DrawPDF417(2, 2, 52, 22, 0, "HELLO", 0, 0, 0, 0, 0) is None
    assert label.LastBarcodeError == ""
    assert label.ErrorDescription == FAILURE + reason
    with pytest.raises(corvantile.com_error) as failed:
        label.LastBarcodeError = "x"
    assert failed.value.args[0] == DISP_E_MEMBERNOTFOUND


def test_same_as_quendrik(label, tmp_path, capfd):
    statements = [
        Print("LastBarcodeError"),
        Call("DrawBarcode", 2, 2, 40, 20, 0, 2, "ABC", 1, 1, "Arial", 8, "", 204),
        Print("ErrorType"), Print("LastBarcodeError"),
        Call("Draw2DBarcode", 2, 2, 3, 3, 0, 1, "Заказ 42", ""),
        Print("ErrorType"), Print("ErrorDescription"), Print("LastBarcodeError"),
        Call("Draw2DBarcode", 2, 2, 32, 32, 0, 1, "Заказ 42", ""), Print("LastBarcodeError"),
        Call("DrawPDF417", 2, 2, 3, 3, 0, "HELLO", 0, 0, 0, 0, 0), Print("LastBarcodeError"),
        Print("ErrorType"),
        Put("LastBarcodeError", "x"),
    ]
    expected_out, expected_report, _ = through_quendrik(tmp_path, statements)
    capfd.readouterr()
    out, report = through_python(label, statements)
    assert out == expected_out
    assert report == expected_report
    # The script ran to the put, which a read-only property refuses.
    assert report is not None
    assert report.startswith("s.qs:%d: LastBarcodeError: " % len(statements))
    assert out[0] == "" and out[2] != "" and out[3] == "1"
    assert out[4] == FAILURE + out[5] and out[5] != "" and out[6] == ""
    assert out[7] != "" and out[8] == "1"


def test_an_object_made_for_the_library_serves_them(tmp_path):
    with corvantile.Dispatch("Corvantile.LabelImage", library=LIBRARY) as obj:
        obj.BeginLabel(60, 40)
        obj.Draw2DBarcode(2, 2, 32, 32, 0, 2, "HELLO", "")
        assert obj.LastBarcodeError == ""
        obj.SaveLabelToFile(str(tmp_path / "label.bmp"))
        assert obj.ErrorType == 0
        assert (tmp_path / "label.bmp").stat().st_size > 0
