' Barcodes of several symbologies and rotations on one label, printed for both printer
' families and saved as images.
BeginLabel 100, 60
DrawBarcode 2, 2, 48, 26, 0, 2, "4006381333931", 1, 1, "Liberation Sans", 10, "", 204
DrawBarcode 52, 2, 98, 18, 0, 8, "LABEL-2026", 0, 1, "Liberation Sans", 9, "", 204
DrawBarcode 52, 20, 98, 36, 0, 4, "CODE39", 0, 1, "Liberation Sans", 9, "", 204
DrawBarcode 2, 30, 48, 58, 0, 29, "0101234567890128", 0, 1, "Liberation Sans", 8, "", 204
DrawBarcode 52, 38, 74, 58, 90, 11, "12345670", 0, 1, "Liberation Sans", 8, "", 204
DrawBarcode 76, 38, 98, 58, 0, 20, "03600029145", 1, 1, "Liberation Sans", 8, "bold", 204
Print ErrorDescription

PrinterType = 2
EZPrintLabel 1, "FILE_REWRITE", "out/barcodes-ez4.prn"
PrinterType = 3
EZPrintLabel 1, "FILE_REWRITE", "out/barcodes-citizen521.prn"
SaveLabelToFile "out/barcodes.bmp"
SaveLabelToFile "out/barcodes.emf"
Print ErrorDescription
