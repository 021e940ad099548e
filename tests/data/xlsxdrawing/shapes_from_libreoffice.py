#!/usr/bin/python3
# The shapes with text of each sheet as LibreOffice reads them: each workbook
# converted to flat ODF (soffice --headless --convert-to fods), then every
# drawing shape of a table that holds text paragraphs (comments excluded),
# in document order (shapes whose paragraphs are all empty left out): file, sheet, name, text (paragraphs joined by line
# feeds; tab, CR, LF and backslash escaped as in wbdump).
#   shapes_from_libreoffice.py FODS... > shapetexts.tsv
import sys
import xml.etree.ElementTree as ET

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
}
DRAW = "{%s}" % NS["draw"]
TEXT = "{%s}" % NS["text"]


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def text_of(p):
    # ElementTree keeps text and tails: walk them in order.
    parts = []

    def walk(n):
        if n.tag == TEXT + "s":
            parts.append(" " * int(n.get(TEXT + "c", "1")))
        elif n.tag == TEXT + "tab":
            parts.append("\t")
        elif n.tag == TEXT + "line-break":
            parts.append("\n")
        elif n.text:
            parts.append(n.text)
        for c in n:
            walk(c)
            if c.tail:
                parts.append(c.tail)
    walk(p)
    return "".join(parts)


def shapes(node, out):
    for child in node:
        # Groups and hyperlinked shapes (draw:a) hold the shapes.
        if child.tag.startswith(DRAW) and child.tag not in (DRAW + "g", DRAW + "a"):
            paras = [c for c in child if c.tag == TEXT + "p"]
            box = child.find("draw:text-box", NS)
            if box is not None:
                paras = [c for c in box if c.tag == TEXT + "p"]
            if paras and any(text_of(p) for p in paras):
                out.append((child.get(DRAW + "name", ""), "\n".join(text_of(p) for p in paras)))
            continue
        if child.tag == "{%s}annotation" % NS["office"]:
            continue
        shapes(child, out)


for path in sys.argv[1:]:
    name = path.rsplit("/", 1)[-1].rsplit(".", 1)[0]
    root = ET.parse(path).getroot()
    for table in root.iter("{%s}table" % NS["table"]):
        found = []
        shapes(table, found)
        for shape, text in found:
            print("%s\t%s\t%s\t%s" % (name, table.get("{%s}name" % NS["table"]), esc(shape), esc(text)))
