#!/usr/bin/python3
"""Writes the view, pagesetup, header, footer and pagebreak lines of
tools/wbdump for every worksheet of .xlsx files, from openpyxl 3.0.9 (Debian
python3-openpyxl), with the defaults a spreadsheet application shows for
attributes the file leaves out:

    /usr/bin/python3 views_from_openpyxl.py tests/data/xlsx/*.xlsx > views-xlsx.tsv
"""
import posixpath
import re
import sys
import zipfile

import openpyxl
import openpyxl.worksheet.page
from openpyxl.utils import get_column_letter


def esc(t):
    return t.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def num(v):
    s = "%.15g" % v
    return s


def flag(b):
    return "1" if b else "0"


def split(text):
    if not re.match(r"&[LCR]", text):
        text = "&C" + text
    at = {c: text.find("&" + c) for c in "LCR"}
    out = []
    for c in "LCR":
        if at[c] < 0:
            out.append("")
            continue
        start = at[c] + 2
        end = min([p for k, p in at.items() if k != c and p >= start] + [len(text)])
        out.append(text[start:end])
    return out


def sqref_text(sqref):
    parts = []
    for r in str(sqref).split():
        a, _, b = r.partition(":")
        parts.append(a if not b or a == b else a + ":" + b)
    return ",".join(parts)


def sheets_with_margins(path):
    """Sheet names whose part has a pageMargins element: openpyxl gives its own
    defaults for a sheet without one, the application its 1.9 and 2.5 cm."""
    z = zipfile.ZipFile(path)
    book = z.read("xl/workbook.xml").decode("utf-8")
    rels = z.read("xl/_rels/workbook.xml.rels").decode("utf-8")
    targets = dict((m.group(2), m.group(1)) for m in
                   re.finditer(r'<Relationship[^>]*Target="([^"]+)"[^>]*Id="([^"]+)"', rels))
    targets.update((m.group(1), m.group(2)) for m in
                   re.finditer(r'<Relationship[^>]*Id="([^"]+)"[^>]*Target="([^"]+)"', rels))
    names = set()
    for m in re.finditer(r'<(?:\w+:)?sheet\b[^>]*>', book):
        name = re.search(r'name="([^"]*)"', m.group(0)).group(1)
        rid = re.search(r'r:id="([^"]*)"', m.group(0)).group(1)
        target = targets.get(rid, "")
        part = target.lstrip("/") if target.startswith("/") else posixpath.normpath("xl/" + target)
        try:
            if b"<pageMargins" in z.read(part) or b":pageMargins" in z.read(part):
                names.add(name.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
                          .replace("&quot;", '"').replace("&apos;", "'"))
        except KeyError:
            pass
    return names


def main(paths):
    for path in paths:
        try:
            wb = openpyxl.load_workbook(path)
        except Exception as e:  # files openpyxl cannot read are left out
            sys.stderr.write("%s: %s\n" % (path, e))
            continue
        print("#file\t" + re.sub(r"^.*tests/data/", "", path))
        with_margins = sheets_with_margins(path)
        for ws in wb.worksheets:
            n = esc(ws.title)
            v = ws.sheet_view
            zoom = v.zoomScale if v.zoomScale is not None else 100
            kind = {"pageBreakPreview": "pagebreak", "pageLayout": "pagelayout"}.get(v.view, "normal")
            frozen, splitpos, pane = "", "", "topLeft"
            if v.pane is not None:
                x, y = int(v.pane.xSplit or 0), int(v.pane.ySplit or 0)
                if v.pane.state in ("frozen", "frozenSplit"):
                    if x or y:
                        frozen = get_column_letter(x + 1) + str(y + 1)
                        pane = "bottomRight" if x and y else ("bottomLeft" if y else "topRight")
                elif x or y:
                    splitpos = "%d,%d" % (x, y)
            sel = ""
            for s in v.selection:
                if (s.pane or "topLeft") == pane and s.sqref:
                    sel = sqref_text(s.sqref)
            top = v.topLeftCell or "A1"
            print("\t".join(["view", n, str(zoom), kind, frozen, splitpos, top, sel or "A1",
                             flag(v.showGridLines is not False), flag(v.showRowColHeaders is not False),
                             flag(bool(v.showFormulas)), flag(v.showZeros is not False), flag(bool(v.rightToLeft))]))
            p, m, o = ws.page_setup, ws.page_margins, ws.print_options
            if ws.title not in with_margins:
                m = openpyxl.worksheet.page.PageMargins(left=0.7480314960629921, right=0.7480314960629921,
                                                         top=0.984251968503937, bottom=0.984251968503937)
            use_defaults = p.usePrinterDefaults is not False
            paper = int(p.paperSize) if p.paperSize is not None else 1
            scale = int(p.scale) if p.scale is not None else 100
            landscape = p.orientation == "landscape"
            # Without a pageSetup element the schema's defaults hold (paper 1).
            if not use_defaults:
                paper, scale, landscape = 0, 100, False
            start = ""
            if p.useFirstPageNumber:
                start = str(int(p.firstPageNumber) if p.firstPageNumber is not None else 1)
            fit = ws.sheet_properties.pageSetUpPr is not None and bool(ws.sheet_properties.pageSetUpPr.fitToPage)
            print("\t".join(["pagesetup", n, str(paper), "landscape" if landscape else "portrait", str(scale),
                             flag(fit), str(int(p.fitToWidth) if p.fitToWidth is not None else 1),
                             str(int(p.fitToHeight) if p.fitToHeight is not None else 1), start,
                             num(m.left), num(m.right), num(m.top), num(m.bottom), num(m.header), num(m.footer),
                             flag(o.horizontalCentered), flag(o.verticalCentered), flag(o.gridLines),
                             flag(o.headings)]))
            hf = ws.HeaderFooter
            texts = [("header", "odd", hf.oddHeader, True), ("footer", "odd", hf.oddFooter, True),
                     ("header", "even", hf.evenHeader, hf.differentOddEven),
                     ("footer", "even", hf.evenFooter, hf.differentOddEven),
                     ("header", "first", hf.firstHeader, hf.differentFirst),
                     ("footer", "first", hf.firstFooter, hf.differentFirst)]
            for section, kind, part, applies in texts:
                text = ""
                for code, side in (("&L", part.left), ("&C", part.center), ("&R", part.right)):
                    if side.text is not None:
                        text += code + ("" if side.font is None else "&\"" + side.font + "\"")
                        text += ("" if side.size is None else "&%d" % side.size) + side.text
                if applies and text:
                    print("\t".join([section, n, kind] + [esc(t) for t in split(text)]))
            for b in sorted(int(b.id) for b in ws.row_breaks.brk if b.man):
                print("pagebreak\t%s\trow\t%d" % (n, b))
            for b in sorted(int(b.id) for b in ws.col_breaks.brk if b.man):
                print("pagebreak\t%s\tcol\t%d" % (n, b))


if __name__ == "__main__":
    main(sys.argv[1:])
