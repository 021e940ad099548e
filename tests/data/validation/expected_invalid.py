#!/usr/bin/python3
"""The cells of the corpus workbooks whose stored value breaks their data
validation, as independent readers give rules and values: openpyxl for
.xlsx, xlrd (cells, names) and the DV records read here for .xls.

Only the rules the engine evaluates without calculating are judged (constant
bounds, literal lists, lists from a name of a range); the others pass. The
strict workbook edr__Test_LotsOfSheets.xlsx, which openpyxl does not read,
has lists from ranges over blank cells only: none of its cells is invalid. Blank cells count where the rule does not ignore them, inside
the sheet's used area (rows and columns up to the last stored cell).

Usage: expected_invalid.py > invalid.tsv  (run from this folder)
"""
import struct
import sys

import openpyxl
import xlrd
from xlrd import compdoc

DATA = '..'
XLS = ['biff8/poi__47847.xls', 'biff8/poi__44593.xls', 'biff8/poi__StringContinueRecords.xls']
XLSX = ['xlsx/phpss__double_attr_drawing.xlsx', 'xlsx/poi__ConditionalFormattingSamples.xlsx']


def text_of(value):
    if isinstance(value, float) and value == int(value):
        return str(int(value))
    return str(value)


def same(a, b):
    if isinstance(a, (int, float)) and not isinstance(a, bool) or isinstance(b, (int, float)) and not isinstance(b, bool):
        return isinstance(a, (int, float)) and isinstance(b, (int, float)) and float(a) == float(b)
    if isinstance(a, str) and isinstance(b, str):
        return a.upper() == b.upper()
    return False


def a1(row, col):
    name = ''
    col += 1
    while col:
        col, r = divmod(col - 1, 26)
        name = chr(65 + r) + name
    return '%s%d' % (name, row + 1)


def dv_records(path):
    """(sheet index, kind, operator, allow blank, explicit, formula1 bytes, ranges) per DV record."""
    cd = compdoc.CompDoc(open(path, 'rb').read())
    stream = cd.get_named_stream('Workbook')
    pos, sheet = 0, -1
    while pos + 4 <= len(stream):
        rid, size = struct.unpack('<HH', stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rid == 0x809 and struct.unpack('<H', body[2:4])[0] == 0x10:
            sheet += 1
        if rid != 0x1BE:
            continue
        option = struct.unpack('<I', body[:4])[0]
        p = 4
        for _ in range(4):
            count, flags = struct.unpack('<HB', body[p:p + 3])
            p += 3 + count * (2 if flags & 1 else 1)
        size1 = struct.unpack('<H', body[p:p + 2])[0]
        f1 = body[p + 4:p + 4 + size1]
        p += 4 + size1
        size2 = struct.unpack('<H', body[p:p + 2])[0]
        f2 = body[p + 4:p + 4 + size2]
        p += 4 + size2
        n = struct.unpack('<H', body[p:p + 2])[0]
        ranges = [struct.unpack('<HHHH', body[p + 2 + 8 * i:p + 10 + 8 * i]) for i in range(n)]
        yield sheet, option & 15, (option >> 20) & 15, bool(option & 0x100), bool(option & 0x80), f1, f2, ranges


def constant(formula):
    """The number of a formula that is one tInt or tNum, else None."""
    if len(formula) == 3 and formula[0] == 0x1E:
        return float(struct.unpack('<H', formula[1:3])[0])
    if len(formula) == 9 and formula[0] == 0x1F:
        return struct.unpack('<d', formula[1:9])[0]
    return None


def number_passes(kind, op, bounds, value, cell_type):
    """Whole, decimal, date, time and text-length rules with constant bounds."""
    if kind == 6:
        if cell_type == xlrd.XL_CELL_ERROR:
            return False
        v = float(len(text_of(value)))
    elif cell_type in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        v = 0.0
    elif cell_type in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        v = float(value)
    else:
        return False
    if kind == 1 and v != int(v):
        return False
    low, high = bounds
    return [low <= v <= (high or 0), v < low or v > (high or 0), v == low, v != low, v > low, v < low,
            v >= low, v <= low][op] if op < 8 else True


def xls_invalid(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for sheet, kind, op, allow_blank, explicit, f1, f2, ranges in dv_records(path):
        ws = book.sheet_by_index(sheet)
        items = None
        if kind == 3 and f1[:1] == b'\x17':  # tStr: a literal list
            count, flags = f1[1], f1[2]
            raw = f1[3:3 + count * (2 if flags & 1 else 1)]
            items = ('text', (raw.decode('utf-16-le') if flags & 1 else raw.decode('latin-1')).split('\0'))
        elif kind == 3 and len(f1) == 5 and f1[0] in (0x23, 0x43, 0x63):  # tName of an area of this book
            name = book.name_obj_list[struct.unpack('<H', f1[1:3])[0] - 1]
            area = name.result.value[0] if name.result and name.result.value else None
            if area is None or area.coords[0] < 0:
                continue
            s0, s1, r0, r1, c0, c1 = area.coords
            src = book.sheet_by_index(s0)
            values = [src.cell_value(r, c) for r in range(r0, min(r1, src.nrows)) for c in range(c0, min(c1, src.ncols))
                      if src.cell_type(r, c) not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)]
            items = ('values', values)
        elif kind in (1, 2, 4, 5, 6) and constant(f1) is not None and (op > 1 or constant(f2) is not None):
            items = ('bounds', (constant(f1), constant(f2)))
        else:
            continue
        for r0, r1, c0, c1 in ranges:
            for r in range(r0, min(r1, ws.nrows - 1) + 1):
                for c in range(c0, min(c1, ws.ncols - 1) + 1):
                    blank = ws.cell_type(r, c) in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)
                    if blank and allow_blank:
                        continue
                    v = '' if blank else ws.cell_value(r, c)
                    if items[0] == 'bounds':
                        ok = number_passes(kind, op, items[1], v, ws.cell_type(r, c))
                    elif items[0] == 'text':
                        ok = text_of(v) in items[1]
                    else:
                        ok = not blank and any(same(v, x) for x in items[1])
                    if not ok:
                        out.append((ws.name, a1(r, c)))
    return out


def xlsx_invalid(path):
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        for dv in ws.data_validations.dataValidation:
            # Literal lists: the other rules of these files cover blank cells
            # that they ignore.
            if dv.type != 'list' or not dv.formula1 or not dv.formula1.startswith('"'):
                continue
            items = dv.formula1.strip('"').split(',')
            for rng in str(dv.sqref).split():
                cells = ws[rng] if ':' in rng else ((ws[rng],),)
                for row in cells:
                    for cell in row:
                        v = cell.value
                        if v is None and dv.allow_blank:
                            continue
                        if text_of('' if v is None else v) not in items and not any(
                                _number(i) == v for i in items if isinstance(v, (int, float))):
                            out.append((ws.title, cell.coordinate))
    return out


def _number(item):
    """A list item typed into a cell: a number, currency or percentage reads as its value."""
    t = item.strip().replace(',', '')
    scale = 1
    if t.endswith('%'):
        t, scale = t[:-1], 0.01
    t = t.strip('$\u20ac\u00a3\u00a5 ')
    try:
        return float(t) * scale
    except ValueError:
        return None


def main():
    print('# workbook\tsheet\tcell')
    for path in XLS:
        for sheet, cell in xls_invalid('%s/%s' % (DATA, path)):
            print('%s\t%s\t%s' % (path, sheet, cell))
    for path in XLSX:
        for sheet, cell in xlsx_invalid('%s/%s' % (DATA, path)):
            print('%s\t%s\t%s' % (path, sheet, cell))


if __name__ == '__main__':
    sys.exit(main())
