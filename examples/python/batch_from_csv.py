#!/usr/bin/python3
"""The batch of examples/batch/shipping_label.qs from Python: one shipping label a record of
examples/batch/orders.csv, composed through the automation interface by name, printed for the EZ4
into a file a record (one copy a piece) and saved as PNG.

    PYTHONPATH=python /usr/bin/python3 examples/python/batch_from_csv.py [OUT_DIR]
        [--data CSV] [--library PATH]

The files go to OUT_DIR/batch/ (out/python/batch/ by default), byte for byte what quendrik --data
writes for the same records. The object comes from the classes root (run quendrik --register
first) unless --library names the library.
"""

import argparse
import csv
import os
import sys

import corvantile

HERE = os.path.dirname(os.path.abspath(__file__))


def shipping_label(label, record, folder):
    """Composes, prints and saves the label of one record; the failures the calls recorded."""
    failures = []

    def call(member, *args):
        getattr(label, member)(*args)
        if label.ErrorType == 1:
            failures.append("%s: %s" % (member, label.ErrorDescription))

    font = "Liberation Sans"
    gtin, expiry, lot = record["gtin"], record["expiry"], record["lot"]
    call("BeginLabel", 100, 60)
    call("DrawRectangle", 1, 1, 99, 59, 4)
    call("DrawText", 4, 3, 66, 10, record["name"], font, 12, "bold", 204, 0, 1, 1, 0, 0)
    call("DrawText", 4, 10, 66, 22, record["street"], font, 9, "", 204, 0, 1, 1, 0, 1)
    call("DrawText", 4, 22, 66, 28, "%s %s" % (record["postcode"], record["city"]), font, 10,
         "", 204, 0, 1, 1, 0, 0)
    call("DrawText", 4, 28, 66, 33, "%s kg, %s pcs" % (record["weight"], record["pieces"]), font,
         9, "", 204, 0, 1, 1, 0, 0)
    call("Draw2DBarcode", 70, 3, 96, 29, 0, 3, "(01)%s(17)%s(10)%s" % (gtin, expiry, lot), "")
    call("DrawText", 66, 30, 98, 34, "(01)%s (17)%s (10)%s" % (gtin, expiry, lot), font, 6, "",
         204, 0, 3, 1, 0, 0)
    call("DrawLine", 2, 35, 98, 35, 3)
    call("DrawBarcode", 6, 37, 94, 57, 0, 8, record["order"], 0, 1, font, 7, "", 204)
    label.PrinterType = 2
    name = os.path.join(folder, record["order"])
    call("EZPrintLabel", int(record["pieces"]), "FILE_REWRITE", name + ".prn")
    call("SaveLabelAs", name + ".png", "PNG")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default=os.path.join("out", "python"))
    parser.add_argument("--data", default=os.path.join(HERE, "..", "batch", "orders.csv"))
    parser.add_argument("--library", help="the library to load instead of the registered one")
    options = parser.parse_args()
    folder = os.path.join(options.out, "batch")
    os.makedirs(folder, exist_ok=True)

    # As quendrik reads it: UTF-8 with or without a byte-order mark, line breaks inside quotes
    # kept.
    with open(options.data, encoding="utf-8-sig", newline="") as data:
        records = list(csv.DictReader(data))
    failed = []
    try:
        label = corvantile.Dispatch("Corvantile.LabelImage", library=options.library)
        for number, record in enumerate(records, 1):
            for failure in shipping_label(label, record, folder):
                print("record %d: %s" % (number, failure), file=sys.stderr)
                failed.append(number)
    except corvantile.com_error as error:
        print("batch_from_csv: %s" % error.strerror, file=sys.stderr)
        return 1
    printed = len(records) - len(set(failed))
    print("%d of %d records printed" % (printed, len(records)), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
