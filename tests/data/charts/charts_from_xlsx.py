#!/usr/bin/env python3
"""The series formulas of every chart of an .xlsx package, in the layout of
wbdump's chartseries lines: sheet, chart number within the sheet (drawing
order), series number, name, categories, values, bubble sizes.

Usage: charts_from_xlsx.py WORKBOOK.xlsx > OUT.tsv

For a binary workbook, run it on LibreOffice's conversion:
    soffice --headless --convert-to xlsx --outdir DIR WORKBOOK.xls
Names are taken from the workbook part; chart sheets are followed through
their drawing like worksheets."""
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "pr": "http://schemas.openxmlformats.org/package/2006/relationships",
}
R_ID = "{%s}id" % NS["r"]


def rels(z, part):
    d, b = posixpath.split(part)
    name = posixpath.join(d, "_rels", b + ".rels")
    out = {}
    if name not in z.namelist():
        return out
    for rel in ET.fromstring(z.read(name)).findall("pr:Relationship", NS):
        if rel.get("TargetMode") == "External":
            continue
        target = rel.get("Target")
        path = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(d, target))
        out[rel.get("Id")] = (rel.get("Type"), path)
    return out


def link(el):
    if el is None:
        return ""
    for ref in el:
        f = ref.find("c:f", NS)
        if f is not None:
            return f.text or ""
        if ref.tag == "{%s}v" % NS["c"]:
            return '"%s"' % (ref.text or "")
    return ""


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def main(path):
    z = zipfile.ZipFile(path)
    book = "xl/workbook.xml"
    book_rels = rels(z, book)
    root = ET.fromstring(z.read(book))
    for sheet in root.find("m:sheets", NS):
        name = sheet.get("name")
        _, part = book_rels[sheet.get(R_ID)]
        number = 0
        for rel_type, drawing in rels(z, part).values():
            if not rel_type.endswith("/drawing"):
                continue
            drawing_rels = rels(z, drawing)
            for chart_ref in ET.fromstring(z.read(drawing)).iter("{%s}chart" % NS["c"]):
                number += 1
                _, chart_part = drawing_rels[chart_ref.get(R_ID)]
                chart = ET.fromstring(z.read(chart_part))
                plot = chart.find("c:chart/c:plotArea", NS)
                series = 0
                for group in plot if plot is not None else []:
                    if not group.tag.endswith("Chart"):
                        continue
                    for ser in group.findall("c:ser", NS):
                        series += 1
                        cat = ser.find("c:cat", NS)
                        val = ser.find("c:val", NS)
                        fields = [name, str(number), str(series), link(ser.find("c:tx", NS)),
                                  link(cat if cat is not None else ser.find("c:xVal", NS)),
                                  link(val if val is not None else ser.find("c:yVal", NS)),
                                  link(ser.find("c:bubbleSize", NS))]
                        print("\t".join(esc(f) for f in fields))


if __name__ == "__main__":
    main(sys.argv[1])
