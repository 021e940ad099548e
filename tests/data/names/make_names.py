#!/usr/bin/python3
# Expected defined names of corpus workbooks, made by independent readers:
# xlrd for .xls (it evaluates each name's formula), openpyxl for .xlsx (the
# definedName texts, and the cell formulas tokenized to find the names they
# use). One line per name: index (1-based), name, scope (1-based sheet, 0
# the workbook), referenced sheet (1-based, 0 none), first row, first
# column, last row, last column (1-based, 0 when the name is not one
# reference), used (1 when a cell formula or another name uses it; openpyxl
# files only, else -).
# Run from this folder: /usr/bin/python3 make_names.py
import re
import sys

import openpyxl
import xlrd
from openpyxl.formula.tokenizer import Tokenizer
from openpyxl.utils.cell import range_boundaries


def xls_names(path, out):
    book = xlrd.open_workbook(path)
    for i, n in enumerate(book.name_obj_list, 1):
        sheet = first_row = first_col = last_row = last_col = 0
        r = n.result
        # One absolute area: what a single reference gives. A range that
        # spans sheets keeps its rectangle without a sheet.
        if r is not None and r.kind == xlrd.oREF and len(r.value) == 1:
            a = r.value[0]
            sheet = a.shtxlo + 1 if a.shtxhi == a.shtxlo + 1 else 0
            first_row, last_row = a.rowxlo + 1, a.rowxhi
            first_col, last_col = a.colxlo + 1, a.colxhi
        scope = 0 if n.scope < 0 else n.scope + 1
        out.write(f"{i}\t{n.name}\t{scope}\t{sheet}\t{first_row}\t{first_col}\t{last_row}\t{last_col}\t-\n")


SINGLE = re.compile(r"^(?:'((?:[^']|'')+)'|([^'!:]+))!(\$?[A-Z]+\$?\d+(?::\$?[A-Z]+\$?\d+)?)$")


def xlsx_names(path, out):
    book = openpyxl.load_workbook(path)
    names = list(book.defined_names.definedName)
    sheets = book.sheetnames
    # (text, scope) -> index; scope -1 the workbook.
    by_text = {}
    for i, d in enumerate(names):
        by_text[(d.name.lower(), -1 if d.localSheetId is None else d.localSheetId)] = i
    used = [False] * len(names)

    def use(word, sheet):
        key = word.lower()
        i = by_text.get((key, sheet), by_text.get((key, -1)))
        if i is not None:
            used[i] = True

    def scan(formula, sheet):
        if not formula.startswith("="):
            formula = "=" + formula
        try:
            tokens = Tokenizer(formula).items
        except Exception:
            return
        for t in tokens:
            if t.type == "OPERAND" and t.subtype == "RANGE":
                word = t.value.split("!")[-1]
                use(word, sheet)

    for s, ws in enumerate(book.worksheets):
        for row in ws.iter_rows():
            for c in row:
                if c.data_type == "f" and isinstance(c.value, str):
                    scan(c.value, s)
                elif hasattr(c.value, "text"):
                    scan(c.value.text, s)
    for d in names:
        scan(d.attr_text or "", -1 if d.localSheetId is None else d.localSheetId)

    for i, d in enumerate(names, 1):
        sheet = first_row = first_col = last_row = last_col = 0
        m = SINGLE.match(d.attr_text or "")
        if m:
            name = (m.group(1) or "").replace("''", "'") or m.group(2)
            if name in sheets:
                sheet = sheets.index(name) + 1
                first_col, first_row, last_col, last_row = range_boundaries(m.group(3).replace("$", ""))
        scope = 0 if d.localSheetId is None else d.localSheetId + 1
        out.write(f"{i}\t{d.name}\t{scope}\t{sheet}\t{first_row}\t{first_col}\t{last_row}\t{last_col}\t"
                  f"{int(used[i - 1])}\n")


if __name__ == "__main__":
    for source, target, reader in [("../biff8/xlrd__namesdemo.xls", "xlrd__namesdemo.xls.names.tsv", xls_names),
                                   ("../xlsx/poi__57181.xlsm", "poi__57181.xlsm.names.tsv", xlsx_names)]:
        with open(target, "w", encoding="utf-8") as out:
            reader(source, out)
