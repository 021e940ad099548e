#!/usr/bin/python3
# Writes formats.xlsx with openpyxl (Debian python3-openpyxl): the cell
# formats, hyperlinks, row format and row outlines the grid import carries,
# and prints what openpyxl reads back from the file, the expected side of
# the comparison in check_formats.py.
#   /usr/bin/python3 make_formats.py formats.xlsx
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.styles.colors import Color
from openpyxl.worksheet.hyperlink import Hyperlink

wb = Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = "Red"
ws["A1"].font = Font(name="Arial", size=12, bold=True, color="FFFF0000")
ws["A1"].fill = PatternFill("solid", fgColor="FFFFFF00")
ws["A2"] = "Hatched"
ws["A2"].fill = PatternFill("darkGrid", fgColor="FFFF0000", bgColor="FFFFFF00")
ws["A3"] = "Styled"
ws["A3"].font = Font(name="Times New Roman", size=9, italic=True, underline="single", strike=True,
                     color=Color(theme=4))
ws["B1"] = "Up"
ws["B1"].alignment = Alignment(textRotation=45)
ws["B2"] = "Down"
ws["B2"].alignment = Alignment(textRotation=135)
ws["B3"] = "Stacked"
ws["B3"].alignment = Alignment(textRotation=255)
ws["C1"] = "Text"
ws["C2"] = True
ws["C3"] = 3.5
ws["C4"] = "#N/A"
ws["C4"].data_type = "e"
ws["C5"] = 7
ws["C5"].alignment = Alignment(horizontal="center")
ws["C6"] = "Right"
ws["C6"].alignment = Alignment(horizontal="right")
ws["A4"] = "Home"
ws["A4"].hyperlink = Hyperlink(ref="A4", location="Sheet2!A1")
ws["D1"] = "Site"
ws["D1"].hyperlink = "http://www.example.com/"
ws["D2"].hyperlink = "http://www.example.com/empty"
for r in range(4, 10):
    ws.cell(row=r, column=5, value=r)
for r in range(5, 9):
    ws.row_dimensions[r].outline_level = 1
for r in (6, 7):
    ws.row_dimensions[r].outline_level = 2
ws.row_dimensions[10].fill = PatternFill("solid", fgColor="FF00B050")
ws.row_dimensions[10].font = Font(color="FF0000FF")
ws["A10"] = "Row"
ws2 = wb.create_sheet("Sheet2")
ws2["A1"] = "Target"
wb.save(sys.argv[1])
