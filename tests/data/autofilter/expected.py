#!/usr/bin/python3
# The autofilter range of every sheet of the workbooks given (paths relative
# to tests/data), one line each: file, sheet, range in A1 form.
#   .xls:  the range of the sheet's "_FilterDatabase" name as xlrd reads it
#          (the coordinates of its evaluated Ref3D); a name that is no
#          single area of one sheet prints "#REF!"
#   .xlsx: ws.auto_filter.ref as openpyxl reads it
# Sheets without either print nothing. Run with Debian's python3-xlrd and
# python3-openpyxl from tests/data:
#   /usr/bin/python3 autofilter/expected.py FILE... > autofilter/autofilters.tsv
import sys
import warnings

import openpyxl
import xlrd
from openpyxl.utils import get_column_letter

warnings.filterwarnings("ignore")


def a1(row, col):
    return "%s%d" % (get_column_letter(col + 1), row + 1)


for path in sys.argv[1:]:
    if path.endswith(".xls"):
        book = xlrd.open_workbook(path, logfile=open("/dev/null", "w"))
        for name in book.name_obj_list:
            if name.name.lower() != "_filterdatabase" or not 0 <= name.scope < book.nsheets:
                continue
            sheet = book.sheet_names()[name.scope]
            refs = name.result.value if name.result is not None and name.result.kind == xlrd.formula.oREF else []
            if len(refs) == 1 and refs[0].coords[1] - refs[0].coords[0] == 1:
                _, _, rlo, rhi, clo, chi = refs[0].coords
                text = a1(rlo, clo) + ":" + a1(rhi - 1, chi - 1)
            else:
                text = "#REF!"
            print("%s\t%s\t%s" % (path, sheet, text))
    else:
        book = openpyxl.load_workbook(path)
        for ws in book.worksheets:
            if ws.auto_filter.ref:
                print("%s\t%s\t%s" % (path, ws.title, ws.auto_filter.ref))
