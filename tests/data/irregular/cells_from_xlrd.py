#!/usr/bin/python3
"""The cells of the workbooks of ../refused as xlrd reads them (Debian's python3-xlrd 1.2.0).

Run in tests/data: /usr/bin/python3 irregular/cells_from_xlrd.py refused/*.xls > irregular/cells.tsv
One line per non-empty cell: file, sheet index, cell, kind (n number, s text, b boolean,
e error code), value (numbers as the shortest text that reads back; tab, CR, LF and backslash
escaped as \\t \\r \\n \\\\). A file xlrd cannot open is left out.
"""
import os
import sys

import xlrd


def escape(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')


def cell_name(row, col):
    name = ''
    col += 1
    while col:
        col, rest = divmod(col - 1, 26)
        name = chr(65 + rest) + name
    return '%s%d' % (name, row + 1)


def main(paths):
    for path in paths:
        try:
            book = xlrd.open_workbook(path, formatting_info=False, logfile=sys.stderr)
        except Exception as error:  # noqa: BLE001 - a file xlrd refuses is left out
            print('# %s: %s' % (os.path.basename(path), error), file=sys.stderr)
            continue
        for index in range(book.nsheets):
            sheet = book.sheet_by_index(index)
            for row in range(sheet.nrows):
                for col in range(sheet.ncols):
                    cell = sheet.cell(row, col)
                    if cell.ctype == xlrd.XL_CELL_NUMBER or cell.ctype == xlrd.XL_CELL_DATE:
                        kind, value = 'n', repr(float(cell.value))
                    elif cell.ctype == xlrd.XL_CELL_TEXT:
                        kind, value = 's', escape(cell.value)
                    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                        kind, value = 'b', str(int(cell.value))
                    elif cell.ctype == xlrd.XL_CELL_ERROR:
                        kind, value = 'e', str(cell.value)
                    else:
                        continue
                    print('\t'.join([os.path.basename(path), str(index), cell_name(row, col), kind, value]))


if __name__ == '__main__':
    main(sys.argv[1:])
