#!/usr/bin/python3
# Writes <workbook>.tsv for every workbook of tests/data/xlsx that has formula
# cells: sheet, cell and the formula text as openpyxl 3.0.9 (Debian
# python3-openpyxl) reads it, shared formulas expanded to their followers by
# openpyxl's own translator; an array formula's first cell gives its text
# (its other cells and data tables are left out).
# Each workbook is read in its own process (some make openpyxl grow past any
# sensible memory; those are left out):
#   cd tests/data && for f in xlsx/*.xls[xm]; do
#     (ulimit -v 3000000; timeout 120 /usr/bin/python3 formulas-xlsx/from_openpyxl.py "$f"); done
import os, sys, warnings
import openpyxl

warnings.simplefilter('ignore')

def esc(t):
    return t.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')

for path in sys.argv[1:]:
    try:
        book = openpyxl.load_workbook(path)
    except Exception:
        continue
    lines = []
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if c.data_type != 'f' or not isinstance(v, str):
                    continue
                kind = ws.formula_attributes.get(c.coordinate, {}).get('t')
                if kind == 'array':
                    lines.append((ws.title, c.coordinate, '{' + v + '}'))
                elif kind != 'dataTable':
                    lines.append((ws.title, c.coordinate, v))
    if lines:
        with open('formulas-xlsx/' + os.path.basename(path) + '.tsv', 'w') as out:
            for sheet, cell, text in lines:
                out.write('%s\t%s\t%s\n' % (esc(sheet), cell, esc(text)))
