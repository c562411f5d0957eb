' Labels and texts laid on A4 pages for an ordinary printer, saved as a page document.
WinBeginNewDocument
WinSetPageSize 2, 1
BeginLabel 58, 40
DrawRectangle 1, 1, 57, 39, 6
DrawText 2, 2, 56, 38, "Партия 42", "Liberation Sans", 14, "bold", 204, 0, 3, 3, 0, 0
WinDrawText 20, 10, "Этикетки для склада", "DejaVu Sans", 16, "bold underline", 204
WinAddCurrentLabel 20, 30
WinAddCurrentLabel 90, 30
WinAddCurrentLabel 20, 80
WinAddCurrentLabel 90, 80

' A second page with a label in another state.
WinNewPage
DrawEllipse 10, 10, 48, 30, 3
WinAddCurrentLabel 20, 30
WinDrawText 20, 80, "Page two", "DejaVu Sans", 12, "italic", 0
WinSaveToFile "out/sample.mxd"
Print ErrorDescription
Print WinPageWidth
Print WinPageHeight
