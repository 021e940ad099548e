#!/usr/bin/python3
# The fills and lines of the drawing shapes of each workbook as LibreOffice
# reads them: each workbook converted to flat ODF (soffice --headless
# --convert-to fods), then every draw:custom-shape, draw:rect, draw:line,
# draw:connector or draw:path of a table with its graphic style, in document
# order: file, sheet, name, fill (none, solid, gradient, bitmap, hatch), fill
# colour (RRGGBB, empty unless solid), stroke (none, solid, dash), stroke
# colour (RRGGBB, empty when none), stroke width in EMU (rounded to 1/1000
# inch as LibreOffice writes it).
#   fills_from_libreoffice.py FODS... > libreoffice.tsv
import os
import sys
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
}
DRAW = "{%s}" % NS["draw"]
STYLE = "{%s}" % NS["style"]
SVG = "{%s}" % NS["svg"]
SHAPES = {"custom-shape", "rect", "line", "connector", "path", "ellipse", "polygon", "polyline"}
EMU_PER = {"in": 914400, "cm": 360000, "mm": 36000, "pt": 12700}


def emu(length):
    for unit, factor in EMU_PER.items():
        if length.endswith(unit):
            return round(float(length[: -len(unit)]) * factor)
    return 0


def graphic_styles(root):
    styles = {}
    for st in root.iter(STYLE + "style"):
        props = st.find("style:graphic-properties", NS)
        if props is not None:
            styles[st.get(STYLE + "name")] = props.attrib
    return styles


def main():
    for path in sys.argv[1:]:
        root = ET.parse(path).getroot()
        styles = graphic_styles(root)
        name = os.path.splitext(os.path.basename(path))[0] + ".xlsx"
        for table in root.iter("{%s}table" % NS["table"]):
            for shape in table.iter():
                if not shape.tag.startswith(DRAW) or shape.tag[len(DRAW):] not in SHAPES:
                    continue
                a = styles.get(shape.get(DRAW + "style-name"), {})
                fill = a.get(DRAW + "fill", "none")
                stroke = a.get(DRAW + "stroke", "solid")
                row = [name, table.get("{%s}name" % NS["table"]), shape.get(DRAW + "name", ""), fill,
                       a.get(DRAW + "fill-color", "").lstrip("#").upper() if fill == "solid" else "",
                       stroke, a.get(SVG + "stroke-color", "").lstrip("#").upper() if stroke != "none" else "",
                       str(emu(a.get(SVG + "stroke-width", "0in"))) if stroke != "none" else "0"]
                print("\t".join(row))


main()
