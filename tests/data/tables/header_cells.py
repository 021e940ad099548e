#!/usr/bin/python3
"""Prints, for every column of every table with a header row in the .xlsx
files given, the file, sheet, table, 1-based column position, the column
name the table part stores and the header cell's value, as openpyxl reads
them; a formula reference naming the column prints the header cell's text.
Usage: header_cells.py FILE... > header-cells.tsv (paths relative to tests/data)."""
import sys
import warnings

import openpyxl
from openpyxl.utils.cell import range_boundaries

warnings.simplefilter("ignore")


def esc(s):
    s = "" if s is None else str(s)
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


for path in sys.argv[1:]:
    try:
        wb = openpyxl.load_workbook(path)
    except Exception:  # files openpyxl cannot open are left out
        continue
    for ws in wb.worksheets:
        for t in ws.tables.values():
            if t.headerRowCount == 0:
                continue
            left, top, _, _ = range_boundaries(t.ref)
            for i, column in enumerate(t.tableColumns):
                header = ws.cell(top, left + i).value
                print("\t".join([path, esc(ws.title), esc(t.displayName), str(i + 1), esc(column.name), esc(header)]))
