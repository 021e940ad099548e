#!/usr/bin/python3
"""Writes the hyperlink and dv lines of tools/wbdump for workbooks, read by
independent readers (Debian python3-openpyxl 3.0.9 and python3-xlrd 1.2.0):

    /usr/bin/python3 links_expected.py FILE... > links.tsv

Each file starts with a "#file<TAB>path" line; its lines are sorted.
.xlsx: hyperlinks and validations from openpyxl. .xls: hyperlinks from xlrd's
hyperlink_list; validations from openpyxl reading LibreOffice's .xlsx
conversion of the file (soffice --headless --convert-to xlsx), as xlrd reads
none.
"""
import os
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils import get_column_letter


def tolerant_names():
    # A defined name local to a sheet openpyxl does not list stops its load;
    # names play no part here.
    from openpyxl.reader import workbook as reader
    assign = reader.WorkbookParser.assign_names

    def assign_names(self):
        try:
            assign(self)
        except IndexError:
            pass
    reader.WorkbookParser.assign_names = assign_names


def esc(text):
    if text is None:
        return ""
    return (str(text).replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\r", "\\r").replace("\n", "\\n"))


def cell_range(r1, c1, r2, c2):
    a = "%s%d" % (get_column_letter(c1), r1)
    if (r1, c1) == (r2, c2):
        return a
    return a + ":%s%d" % (get_column_letter(c2), r2)


def norm_ref(ref):
    # openpyxl keeps "A1:A1" as written.
    parts = ref.split(":")
    if len(parts) == 2 and parts[0] == parts[1]:
        return parts[0]
    return ref


def dv_lines(wb, converted=False):
    lines = []
    for ws in wb.worksheets:
        for dv in ws.data_validations.dataValidation:
            ranges = " ".join(sorted(norm_ref(r.coord) for r in dv.sqref.ranges))
            formula2 = dv.formula2
            # LibreOffice writes a second formula "0" for every rule that has
            # none; the rule has no use for it.
            if converted and formula2 == "0" and (dv.type in (None, "list", "custom") or
                                                  (dv.operator or "between") not in ("between", "notBetween")):
                formula2 = None
            fields = [ranges, dv.type or "any", dv.operator or "between", dv.formula1, formula2,
                      dv.errorTitle, dv.error, dv.promptTitle, dv.prompt]
            lines.append("dv\t" + esc(ws.title) + "".join("\t" + esc(f) for f in fields))
    return lines


def xlsx_links(wb):
    lines = set()
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                h = cell.hyperlink
                if h is None:
                    continue
                lines.add("hyperlink\t%s\t%s\t%s\t%s\t%s" % (esc(ws.title), norm_ref(h.ref), esc(h.target),
                                                             esc(h.location), esc(h.tooltip)))
    return list(lines)


def xls_links(path):
    import xlrd
    book = xlrd.open_workbook(path)
    lines = []
    for s in book.sheets():
        for h in s.hyperlink_list:
            target = h.url_or_path if h.type != "workbook" else ""
            lines.append("hyperlink\t%s\t%s\t%s\t%s\t%s" % (
                esc(s.name), cell_range(h.frowx + 1, h.fcolx + 1, h.lrowx + 1, h.lcolx + 1), esc(target),
                esc(h.textmark), esc(h.quicktip)))
    return lines


def converted(path):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", tmp, path],
                       check=True, capture_output=True)
        conv = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".xlsx")
        return openpyxl.load_workbook(conv)


def is_strict(path):
    import zipfile
    with zipfile.ZipFile(path) as z:
        return b"purl.oclc.org/ooxml" in z.read("xl/workbook.xml")


def main(paths):
    tolerant_names()
    for path in paths:
        print("#file\t" + os.path.basename(path))
        if path.endswith(".xls"):
            lines = xls_links(path) + dv_lines(converted(path), True)
        elif is_strict(path):
            # openpyxl reads no strict validations: through the conversion.
            lines = xlsx_links(openpyxl.load_workbook(path)) + dv_lines(converted(path), True)
        else:
            wb = openpyxl.load_workbook(path)
            lines = xlsx_links(wb) + dv_lines(wb)
        for line in sorted(lines):
            print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
