' A shipping label with two-dimensional symbols: a GS1 Data Matrix with the consignment's
' element strings, a QR Code with Cyrillic text and a PDF417 with the shipment record, printed
' for both printer families and saved as images.
BeginLabel 100, 100
DrawRectangle 1, 1, 99, 99, 4
DrawText 4, 3, 96, 11, "Отправитель: склад №7, Москва", "Liberation Sans", 11, "bold", 204, 0, 1, 1, 0, 0
DrawText 4, 12, 96, 20, "Получатель: ООО «Север», Мурманск", "Liberation Sans", 10, "", 204, 0, 1, 1, 0, 0
DrawLine 2, 22, 98, 22, 4
Draw2DBarcode 4, 25, 46, 67, 0, 3, "(01)09506000134352(17)261231(10)AB12", ""
Draw2DBarcode 54, 25, 96, 67, 0, 1, "Заказ 42: 3 места, хрупкое", "ecc=M"
DrawText 4, 67, 46, 72, "(01)09506000134352(17)261231(10)AB12", "Liberation Sans", 8, "", 204, 0, 3, 1, 0, 0
DrawPDF417 4, 73, 96, 97, 0, "SHIP-2026-000042 WEIGHT 12.5 KG DEST MURMANSK", 0, 4, 0, 3, 0
Print ErrorDescription
Print LastBarcodeError

PrinterType = 2
EZPrintLabel 1, "FILE_REWRITE", "out/sample-2d-ez4.prn"
PrinterType = 3
EZPrintLabel 1, "FILE_REWRITE", "out/sample-2d-citizen521.prn"
SaveLabelToFile "out/sample-2d.bmp"
SaveLabelToFile "out/sample-2d.emf"
Print ErrorDescription
