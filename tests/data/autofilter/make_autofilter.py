#!/usr/bin/python3
# Writes the autofilter workbooks of this folder with openpyxl:
#   autofilter.xlsx         three sheets: a filtered range, none, a one-column
#                           filter on a sheet whose name needs quotes
#   autofilter-noname.xlsx  the same package without the workbook's defined
#                           names, so the sheet's autoFilter element alone
#                           gives the range
# Run with Debian's python3-openpyxl: /usr/bin/python3 make_autofilter.py
import io
import re
import zipfile

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r, row in enumerate([["Name", "Factor", "Loading"], ["a", 1, 0.5], ["b", 2, 0.25], ["c", 1, 0.75]], start=2):
    for c, v in enumerate(row, start=2):
        ws.cell(r, c, v)
ws.auto_filter.ref = "B2:D5"
wb.create_sheet("No filter")["A1"] = "x"
quoted = wb.create_sheet("It's here")
for r in range(1, 4):
    quoted.cell(r, 1, r)
quoted.auto_filter.ref = "A1:A3"
wb.save("autofilter.xlsx")

with zipfile.ZipFile("autofilter.xlsx") as src, zipfile.ZipFile("autofilter-noname.xlsx", "w",
                                                                zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == "xl/workbook.xml":
            data = re.sub(rb"<definedNames>.*?</definedNames>|<definedNames/>", b"", data, flags=re.S)
        dst.writestr(item, data)
