#!/usr/bin/env python3
"""The axes and legend of every chart of an .xlsx package, in the layout of
wbdump's chartaxis and chartlegend lines (with the section word):

chartaxis  sheet, chart number (drawing order), axis number, element name,
           axis group (1 for the axes the first chart group names, else 2),
           reversed (scaling orientation maxMin), min, max, majorUnit,
           major and minor gridlines (0/1), majorTickMark, minorTickMark,
           tickLblPos (schema defaults when absent), title (the c:f of a
           linked title, the rich text's runs in double quotes, else empty)
charttitle  sheet, chart number, the title as an axis title above
chartlegend  sheet, chart number, legendPos (default r; "manual" when the
             legend has a manual layout), overlay (0/1)

Usage: chart_axes_from_xlsx.py WORKBOOK.xlsx > OUT.tsv
For a binary workbook, run it on LibreOffice's conversion (see README.md)."""
import sys
import zipfile
import xml.etree.ElementTree as ET

from charts_from_xlsx import NS, R_ID, rels, esc

A = "http://schemas.openxmlformats.org/drawingml/2006/main"
AXES = ("catAx", "valAx", "dateAx", "serAx")


def val(el, default=""):
    if el is None:
        return default
    v = el.get("val")
    return default if v is None else v


def number(el):
    if el is None or el.get("val") is None:
        return ""
    return "%.15g" % float(el.get("val"))


def title(el):
    if el is None:
        return ""
    tx = el.find("c:tx", NS)
    if tx is None:
        return ""
    f = tx.find("c:strRef/c:f", NS)
    if f is not None:
        return f.text or ""
    rich = tx.find("c:rich", NS)
    text = "".join(t.text or "" for t in rich.iter("{%s}t" % A)) if rich is not None else ""
    return '"%s"' % text


def chart_lines(sheet, number_in_sheet, chart):
    plot = chart.find("c:chart/c:plotArea", NS)
    lines = []
    if plot is not None:
        primary = []
        for group in plot:
            if group.tag.endswith("Chart"):
                primary = [a.get("val") for a in group.findall("c:axId", NS)]
                break
        n = 0
        for ax in plot:
            local = ax.tag.split("}")[1]
            if local not in AXES:
                continue
            n += 1
            scaling = ax.find("c:scaling", NS)
            orient = scaling.find("c:orientation", NS) if scaling is not None else None
            fields = ["chartaxis", sheet, str(number_in_sheet), str(n), local,
                      "1" if val(ax.find("c:axId", NS)) in primary else "2",
                      "1" if val(orient) == "maxMin" else "0",
                      number(scaling.find("c:min", NS)) if scaling is not None else "",
                      number(scaling.find("c:max", NS)) if scaling is not None else "",
                      number(ax.find("c:majorUnit", NS)),
                      "1" if ax.find("c:majorGridlines", NS) is not None else "0",
                      "1" if ax.find("c:minorGridlines", NS) is not None else "0",
                      val(ax.find("c:majorTickMark", NS), "cross"),
                      val(ax.find("c:minorTickMark", NS), "cross"),
                      val(ax.find("c:tickLblPos", NS), "nextTo"),
                      title(ax.find("c:title", NS))]
            lines.append(fields)
    chart_title = chart.find("c:chart/c:title", NS)
    if chart_title is not None:
        lines.append(["charttitle", sheet, str(number_in_sheet), title(chart_title)])
    legend = chart.find("c:chart/c:legend", NS)
    if legend is not None:
        overlay = legend.find("c:overlay", NS)
        manual = legend.find("c:layout/c:manualLayout", NS) is not None
        position = "manual" if manual else val(legend.find("c:legendPos", NS), "r")
        lines.append(["chartlegend", sheet, str(number_in_sheet), position,
                      "0" if overlay is None or val(overlay, "1") in ("0", "false") else "1"])
    return lines


def main(path):
    z = zipfile.ZipFile(path)
    book = "xl/workbook.xml"
    book_rels = rels(z, book)
    root = ET.fromstring(z.read(book))
    for sheet in root.find("m:sheets", NS):
        name = sheet.get("name")
        _, part = book_rels[sheet.get(R_ID)]
        count = 0
        for rel_type, drawing in rels(z, part).values():
            if not rel_type.endswith("/drawing"):
                continue
            drawing_rels = rels(z, drawing)
            for chart_ref in ET.fromstring(z.read(drawing)).iter("{%s}chart" % NS["c"]):
                count += 1
                _, chart_part = drawing_rels[chart_ref.get(R_ID)]
                for fields in chart_lines(name, count, ET.fromstring(z.read(chart_part))):
                    print("\t".join(esc(f) for f in fields))


if __name__ == "__main__":
    main(sys.argv[1])
