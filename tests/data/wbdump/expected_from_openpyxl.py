#!/usr/bin/python3
"""Writes the defaults, merged and colwidth lines of tools/wbdump for every
worksheet of an .xlsx file, from openpyxl (Debian python3-openpyxl):

    /usr/bin/python3 expected_from_openpyxl.py FILE.xlsx > NAME.xlsx.txt

Widths are in 1/256 of a character: a column's width in characters times 256,
rounded half to even; the default column width is defaultColWidth times 256
truncated, or, without it, the width Excel derives from baseColWidth and the
default font's digit width (7 pixels for Calibri 11 and Arial 10). The default
row height is defaultRowHeight in twips. Lines are sorted; the test sorts the
engine's lines of these sections the same way.
"""
import math
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def default_width_from_base(b, w=7.0):
    a = (math.trunc((w + 3) / 16) + 1) * 8
    bb = 4 - ((round(w) + 4) % 8)
    c = (round(b) % 8) * bb
    d = math.trunc((w - 1) / 4) * 2 + 10
    pad = a + c
    while pad < d - 7:
        pad += 8
    while pad > d:
        pad -= 8
    return math.trunc((b * w + pad) / w * 256) / 256


def span(first, last):
    a, b = get_column_letter(first), get_column_letter(last)
    return a if first == last else a + ":" + b


def main(path):
    wb = openpyxl.load_workbook(path)
    lines = []
    for ws in wb.worksheets:
        fmt = ws.sheet_format
        base = fmt.baseColWidth if fmt.baseColWidth and fmt.baseColWidth > 0 else 8
        width = fmt.defaultColWidth if fmt.defaultColWidth else default_width_from_base(base)
        default_width = math.trunc(width * 256)
        height = fmt.defaultRowHeight if fmt.defaultRowHeight is not None else 15
        default_height = math.trunc(height * 20)
        lines.append("defaults\t%s\t%d\t%d" % (ws.title, default_width, default_height))
        for r in ws.merged_cells.ranges:
            if r.min_row != r.max_row or r.min_col != r.max_col:
                lines.append("merged\t%s\t%s" % (ws.title, r.coord))
        # Runs of equal width and visibility that differ from the default.
        cols = {}
        for dim in ws.column_dimensions.values():
            lo, hi = dim.min or 0, dim.max or 0
            if lo <= 0 or hi < lo:
                continue
            w = round(dim.width * 256)
            for c in range(lo, min(hi, 16384) + 1):
                cols[c] = (w, bool(dim.hidden))
        run = None
        for c in sorted(cols) + [None]:
            v = cols.get(c) if c is not None else None
            if run and c == run[1] + 1 and v == run[2]:
                run[1] = c
                continue
            if run and (run[2][0] != default_width or run[2][1]):
                lines.append("colwidth\t%s\t%s\t%d\t%s" % (ws.title, span(run[0], run[1]), run[2][0],
                                                          "hidden" if run[2][1] else ""))
            run = [c, c, v] if c is not None else None
    sys.stdout.write("".join(line + "\n" for line in sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1])
