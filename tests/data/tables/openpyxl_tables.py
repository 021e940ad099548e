#!/usr/bin/python3
"""Prints the table, tablecolumn and pivot lines of wbdump for the tables and
pivot tables of .xlsx files as openpyxl reads them (ws.tables, ws._pivots),
each line after the file's path, for comparison with our dump.
Usage: openpyxl_tables.py FILE... > tables.tsv (paths relative to tests/data)."""
import sys
import openpyxl


def esc(s):
    s = "" if s is None else str(s)
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def formula(f):
    if f is None:
        return ""
    text = f.attr_text if hasattr(f, "attr_text") else str(f)
    if text is None or text == "":
        return ""
    return ("{=%s}" if getattr(f, "array", False) else "=%s") % text


for path in sys.argv[1:]:
    wb = openpyxl.load_workbook(path)
    name = path
    for ws in wb.worksheets:
        for t in ws.tables.values():
            si = t.tableStyleInfo
            flags = "0000"
            style = ""
            if si is not None:
                style = si.name or ""
                flags = "".join("1" if v else "0" for v in (si.showFirstColumn, si.showLastColumn,
                                                           si.showRowStripes, si.showColumnStripes))
            af = t.autoFilter.ref if t.autoFilter is not None and t.autoFilter.ref else ""
            hdr = 1 if t.headerRowCount is None else t.headerRowCount
            tot = 0 if t.totalsRowCount is None else t.totalsRowCount
            print("\t".join([name, "table", esc(ws.title), esc(t.displayName), t.ref, str(hdr), str(tot),
                             esc(style), flags, af]))
            for i, c in enumerate(t.tableColumns, 1):
                print("\t".join([name, "tablecolumn", esc(ws.title), esc(t.displayName), str(i), str(c.id),
                                 esc(c.name), c.totalsRowFunction or "none", esc(c.totalsRowLabel),
                                 esc(formula(c.calculatedColumnFormula)), esc(formula(c.totalsRowFormula))]))
        for p in ws._pivots:
            loc = p.location.ref if p.location is not None else ""
            src = p.cache.cacheSource if p.cache is not None else None
            ctype = src.type if src is not None else ""
            ws_src = src.worksheetSource if src is not None else None
            ssheet = (ws_src.sheet or "") if ws_src is not None else ""
            sref = (ws_src.ref or ws_src.name or "") if ws_src is not None else ""
            print("\t".join([name, "pivot", esc(ws.title), esc(p.name), loc, str(p.cacheId), ctype,
                             esc(ssheet), esc(sref)]))
