#!/usr/bin/python3
"""The sample label of examples/sample_label.qs, composed from Python through the automation
interface by name: printed to files for each printer family and saved in the four image forms.

    PYTHONPATH=python /usr/bin/python3 examples/python/sample_label.py [OUT_DIR] [--library PATH]

The object comes from the classes root (run quendrik --register first) unless --library names
the library. Paper motion goes to the port LPT1 (QUENDRIK_PORT_LPT1 maps it to a device).
"""

import argparse
import os
import sys

import corvantile

LOGO = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "logo.bmp")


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
        label.BeginLabel(58, 40)
        label.DrawRectangle(1, 1, 57, 39, 8)
        label.DrawLine(4, 20, 54, 20, 16)
        label.DrawEllipse(10, 9, 48, 18, 3)
        label.DrawEllipse(24, 24, 34, 36, 0)
        label.DrawText(2, 2, 56, 8, "Этикетка №1 — Label", "Liberation Sans", 10, "bold", 204,
                       0, 3, 3, 0, 0)
        label.DrawText(2, 22, 22, 38, "Text in a box wraps at word boundaries and is justified.",
                       "DejaVu Sans", 7, "", 0, 0, 4, 1, 0, 1)
        label.DrawText(50, 22, 56, 38, "90°", "Liberation Sans", 9, "italic", 204, 90, 3, 3, 0, 0)
        label.DrawImage(LOGO, 37, 22, 49, 31, 15)
        print(label.ErrorDescription)

        # The label as image files, one of each form.
        for form in ("wmf", "bmp", "pcx", "emf"):
            label.SaveLabelToFile(out("sample." + form))
        print(label.ErrorDescription)

        # Thermal settings: darkness, gap, speed, type, 5 mm forward after printing; a job log.
        label.EZSetupOptions(7, 3, 1, 1, 5, 0)
        label.EnableLog = 1
        label.LogFile = out("thermal.log")

        # EZ2 (58 mm is its widest label), two copies; then EZ4 and the Citizen CLP-521.
        label.EZPrintLabel(2, "FILE_REWRITE", out("sample-ez2.prn"))
        print(label.ErrorType)
        label.PrinterType = 2
        label.EZPrintLabel(1, "FILE_REWRITE", out("sample-ez4.prn"))
        label.PrinterType = 3
        label.EZPrintLabel(3, "FILE_REWRITE", out("sample-citizen521.prn"))
        print(label.ErrorType)

        # Paper motion goes to a port.
        label.DoCuttingPaper("PORT", 1)
        label.DoFormFeed("PORT", 1)
        label.PrinterType = 1
        label.DoForwardPaper(5, "PORT", 1)
        label.DoBackupPaper(3, "PORT", 1)
        print(label.ErrorDescription)
        print(label.Port)
    except corvantile.com_error as e:
        hresult, text, excepinfo, _ = e.args
        print("sample_label.py: %s (0x%08X)" % (excepinfo[2] if excepinfo else text,
                                                hresult & 0xFFFFFFFF), file=sys.stderr)
        return 1
    corvantile.ServiceWindows()
    return 0


if __name__ == "__main__":
    sys.exit(main())
