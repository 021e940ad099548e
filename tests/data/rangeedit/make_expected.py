#!/usr/bin/python3
"""Makes the expected data of the range edit tests with independent programs.

input.xlsx is written by openpyxl: values and formulas on two sheets (plain,
absolute, ranges crossing the edits, 3D references from the other sheet) and
a defined name. LibreOffice (through UNO, started by the caller:
  soffice --headless --norestore --accept="socket,host=localhost,port=2083;urp;")
opens it, applies each edit of EDITS to the first sheet and saves the result;
openpyxl reads every formula back. expected.tsv: edit, sheet, cell, formula
(names as sheet "name").
Run from this folder: /usr/bin/python3 make_expected.py
"""
import os
import openpyxl
import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellRangeAddress, CellAddress
from com.sun.star.sheet.CellInsertMode import DOWN, RIGHT, ROWS, COLUMNS
from com.sun.star.sheet.CellDeleteMode import UP, LEFT, ROWS as DROWS, COLUMNS as DCOLS

HERE = os.path.dirname(os.path.abspath(__file__))

# name, kind, (top, left, bottom, right) 0-based, mode, destination (row, col) for moves
EDITS = [
    ("insert-rows", "insert", (1, 0, 2, 0), ROWS, None),
    ("insert-cells-down", "insert", (1, 0, 1, 1), DOWN, None),
    ("insert-columns", "insert", (0, 1, 0, 1), COLUMNS, None),
    ("insert-cells-right", "insert", (2, 0, 3, 0), RIGHT, None),
    ("delete-rows", "delete", (1, 0, 1, 0), DROWS, None),
    ("delete-cells-up", "delete", (1, 0, 2, 0), UP, None),
    ("delete-columns", "delete", (0, 1, 0, 1), DCOLS, None),
    ("delete-cells-left", "delete", (0, 0, 1, 0), LEFT, None),
    ("move", "move", (0, 0, 1, 1), None, (9, 4)),
]


def make_input(path):
    wb = openpyxl.Workbook()
    s1 = wb.active
    s1.title = "Data"
    s2 = wb.create_sheet("Other")
    for r in range(1, 6):
        for c in range(1, 4):
            s1.cell(r, c, r * 10 + c)
    s1["E1"] = "=A2"
    s1["E2"] = "=$A$3*2"
    s1["E3"] = "=SUM(A1:A4)"
    s1["E4"] = "=SUM(A2:C3)"
    s1["E5"] = "=B1+C2"
    s1["F1"] = "=SUM($B$2:$B$5)"
    s2["A1"] = "=Data!A2"
    s2["A2"] = "=SUM(Data!$A$1:$A$4)"
    s2["A3"] = "=Data!B1*2"
    s2["A4"] = "=SUM(Data!A2:B3)"
    s2["A5"] = "=A1+1"
    wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Block", attr_text="Data!$A$2:$B$3"))
    wb.save(path)


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def edit(desktop, src, dst, kind, rect, mode, dest):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (prop("Hidden", True),))
    sheet = doc.Sheets.getByIndex(0)
    area = CellRangeAddress(0, rect[1], rect[0], rect[3], rect[2])
    if kind == "insert":
        sheet.insertCells(area, mode)
    elif kind == "delete":
        sheet.removeRange(area, mode)
    else:
        sheet.moveRange(CellAddress(0, dest[1], dest[0]), area)
    doc.storeToURL(uno.systemPathToFileUrl(dst), (prop("FilterName", "Calc MS Excel 2007 XML"),))
    doc.close(True)


def main():
    src = os.path.join(HERE, "input.xlsx")
    make_input(src)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = resolver.resolve("uno:socket,host=localhost,port=2083;urp;StarOffice.ComponentContext")
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    rows = []
    tmp = "/tmp/rangeedit-expected.xlsx"
    for name, kind, rect, mode, dest in EDITS:
        edit(desktop, src, tmp, kind, rect, mode, dest)
        wb = openpyxl.load_workbook(tmp)
        for ws in wb.worksheets:
            for row in ws.iter_rows():
                for cell in row:
                    if isinstance(cell.value, str) and cell.value.startswith("="):
                        rows.append((name, ws.title, cell.coordinate, cell.value))
        for dn in wb.defined_names.definedName:
            rows.append((name, "name", dn.name, dn.attr_text))
    with open(os.path.join(HERE, "expected.tsv"), "w", newline="\n") as out:
        for r in rows:
            out.write("\t".join(r) + "\n")


main()
