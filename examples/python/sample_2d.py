#!/usr/bin/python3
"""The shipping label of examples/sample_2d.qs, composed from Python through the automation
interface by name: a GS1 Data Matrix, a QR Code with Cyrillic text and a PDF417, printed to
files for EZ4 and the Citizen CLP-521 and saved as BMP and EMF.

    PYTHONPATH=python /usr/bin/python3 examples/python/sample_2d.py [OUT_DIR] [--library PATH]

The object comes from the classes root (run quendrik --register first) unless --library names
the library.
"""

import argparse
import os
import sys

import corvantile

GS1 = "(01)09506000134352(17)261231(10)AB12"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default=os.path.join("out", "python"))
    parser.add_argument("--library", help="the library to load instead of the registered one")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)

    def out(name):
        return os.path.join(options.out, name)

    try:
        label = corvantile.Dispatch("Corvantile.LabelImage", library=options.library)
        label.BeginLabel(100, 100)
        label.DrawRectangle(1, 1, 99, 99, 4)
        label.DrawText(4, 3, 96, 11, "Отправитель: склад №7, Москва", "Liberation Sans", 11,
                       "bold", 204, 0, 1, 1, 0, 0)
        label.DrawText(4, 12, 96, 20, "Получатель: ООО «Север», Мурманск", "Liberation Sans", 10,
                       "", 204, 0, 1, 1, 0, 0)
        label.DrawLine(2, 22, 98, 22, 4)
        # GS1 Data Matrix (3) and QR Code (1): Symbology, Value, Options.
        label.Draw2DBarcode(4, 25, 46, 67, 0, 3, GS1, "")
        label.Draw2DBarcode(54, 25, 96, 67, 0, 1, "Заказ 42: 3 места, хрупкое", "ecc=M")
        label.DrawText(4, 67, 46, 72, GS1, "Liberation Sans", 8, "", 204, 0, 3, 1, 0, 0)
        # PDF417: Mode 0 (text), 4 data columns, rows automatic, level 2, not truncated.
        label.DrawPDF417(4, 73, 96, 97, 0, "SHIP-2026-000042 WEIGHT 12.5 KG DEST MURMANSK",
                         0, 4, 0, 3, 0)
        print(label.ErrorDescription)
        print(label.LastBarcodeError)

        label.PrinterType = 2
        label.EZPrintLabel(1, "FILE_REWRITE", out("sample-2d-ez4.prn"))
        label.PrinterType = 3
        label.EZPrintLabel(1, "FILE_REWRITE", out("sample-2d-citizen521.prn"))
        label.SaveLabelToFile(out("sample-2d.bmp"))
        label.SaveLabelToFile(out("sample-2d.emf"))
        print(label.ErrorDescription)
    except corvantile.com_error as e:
        hresult, text, excepinfo, _ = e.args
        print("sample_2d.py: %s (0x%08X)" % (excepinfo[2] if excepinfo else text,
                                             hresult & 0xFFFFFFFF), file=sys.stderr)
        return 1
    corvantile.ServiceWindows()
    return 0


if __name__ == "__main__":
    sys.exit(main())
