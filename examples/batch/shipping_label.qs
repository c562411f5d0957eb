' One shipping label a record of orders.csv, for the EZ4:
'   quendrik --data examples/batch/orders.csv examples/batch/shipping_label.qs
' The recipient, a Code 128 of the order number and a GS1 Data Matrix of the goods (GTIN, expiry
' date, lot) from the record's fields; one copy a piece goes to a printer file of the order's own
' and the label is saved as PNG beside it. Needs the folder out/batch.
BeginLabel 100, 60
DrawRectangle 1, 1, 99, 59, 4
DrawText 4, 3, 66, 10, "${name}", "Liberation Sans", 12, "bold", 204, 0, 1, 1, 0, 0
DrawText 4, 10, 66, 22, "${street}", "Liberation Sans", 9, "", 204, 0, 1, 1, 0, 1
DrawText 4, 22, 66, 28, "${postcode} ${city}", "Liberation Sans", 10, "", 204, 0, 1, 1, 0, 0
DrawText 4, 28, 66, 33, "${weight} kg, ${pieces} pcs", "Liberation Sans", 9, "", 204, 0, 1, 1, 0, 0
Draw2DBarcode 70, 3, 96, 29, 0, 3, "(01)${gtin}(17)${expiry}(10)${lot}", ""
DrawText 66, 30, 98, 34, "(01)${gtin} (17)${expiry} (10)${lot}", "Liberation Sans", 6, "", 204, 0, 3, 1, 0, 0
DrawLine 2, 35, 98, 35, 3
DrawBarcode 6, 37, 94, 57, 0, 8, "${order}", 0, 1, "Liberation Sans", 7, "", 204
PrinterType = 2
EZPrintLabel ${pieces}, "FILE_REWRITE", "out/batch/${order}.prn"
SaveLabelAs "out/batch/${order}.png", "PNG"
