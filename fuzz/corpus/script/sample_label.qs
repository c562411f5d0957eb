' The sample label, composed through the automation interface by name and printed to files:
' one script for each printer family, with no printer attached.
BeginLabel 58, 40
DrawRectangle 1, 1, 57, 39, 8
DrawLine 4, 20, 54, 20, 16
DrawEllipse 10, 9, 48, 18, 3
DrawEllipse 24, 24, 34, 36, 0
DrawText 2, 2, 56, 8, "Этикетка №1 — Label", "Liberation Sans", 10, "bold", 204, 0, 3, 3, 0, 0
DrawText 2, 22, 22, 38, "Text in a box wraps at word boundaries and is justified.", "DejaVu Sans", 7, "", 0, 0, 4, 1, 0, 1
DrawText 50, 22, 56, 38, "90°", "Liberation Sans", 9, "italic", 204, 90, 3, 3, 0, 0
DrawImage "examples/logo.bmp", 37, 22, 49, 31, 15
Print ErrorDescription

' The label as image files, one of each form.
SaveLabelToFile "out/sample.wmf"
SaveLabelToFile "out/sample.bmp"
SaveLabelToFile "out/sample.pcx"
SaveLabelToFile "out/sample.emf"
Print ErrorDescription

' Thermal settings: darkness, gap, speed, type, 5 mm forward after printing; a job log.
EZSetupOptions 7, 3, 1, 1, 5, 0
EnableLog = 1
LogFile = "out/thermal.log"

' EZ2 (58 mm is its widest label), two copies.
EZPrintLabel 2, "FILE_REWRITE", "out/sample-ez2.prn"
Print ErrorType
PrinterType = 2
EZPrintLabel 1, "FILE_REWRITE", "out/sample-ez4.prn"
PrinterType = 3
EZPrintLabel 3, "FILE_REWRITE", "out/sample-citizen521.prn"
Print ErrorType

' Paper motion goes to a port; the main job maps LPT1 to out/lpt1.bin.
DoCuttingPaper "PORT", 1
DoFormFeed "PORT", 1
PrinterType = 1
DoForwardPaper 5, "PORT", 1
DoBackupPaper 3, "PORT", 1
Print ErrorDescription
Print Port
