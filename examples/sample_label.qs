' The sample label, composed through the automation interface by name.
BeginLabel 58, 40
DrawRectangle 1, 1, 57, 39, 8
DrawLine 4, 20, 54, 20, 16
DrawEllipse 10, 4, 48, 16, 3
DrawEllipse 24, 24, 34, 36, 0

' Thermal settings: darkness, gap, speed, EZ4, 5 mm forward after printing.
EZSetupOptions 7, 3, 1, 2, 5, 0
Port = 2
EnableLog = 1
LogFile = "out/thermal.log"

Print Width
Print Height
Print PrinterType
Print Darkness
Print Port
Print ErrorType
