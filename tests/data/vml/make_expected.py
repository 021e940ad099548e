#!/usr/bin/env python3
"""Expected look of the VML shapes of the workbooks named on the command line,
read from the packages' VML and comments XML (not through the engine).

One line per shape the spreadsheet shows: workbook path as given, sheet name,
cells the shape covers, object type, fill, line, text alignment (horizontal,
vertical; empty without text) and text, tab-separated and escaped as the
engine's dump escapes them. Fills and lines: "none" when switched off,
"default" without a colour that reads, "sysN" for system colour N, else the
colour as ARGB hex. A comment box shows its comment's text; a box without a
comment is not shown.

    cd tests/data && python3 vml/make_expected.py WORKBOOK... > vml/vmlshapes.tsv
"""
import html
import posixpath
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PKG_REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"

OBJECT_TYPES = {"Button": 7, "Pict": 8, "Checkbox": 11, "Radio": 12, "Label": 14, "Spin": 16,
                "Scroll": 17, "List": 18, "GBox": 19, "Drop": 20, "Note": 25}
HTML_COLORS = {"aqua": "00FFFF", "black": "000000", "blue": "0000FF", "fuchsia": "FF00FF",
               "gray": "808080", "green": "008000", "lime": "00FF00", "maroon": "800000",
               "navy": "000080", "olive": "808000", "purple": "800080", "red": "FF0000",
               "silver": "C0C0C0", "teal": "008080", "white": "FFFFFF", "yellow": "FFFF00"}
SYSTEM_NAMES = {"buttonFace": 7, "buttonHighlight": 8, "buttonShadow": 9, "buttonText": 10,
                "highlight": 15, "infoBackground": 21, "scrollbar": 27, "window": 28,
                "windowFrame": 29, "windowText": 30}
# Palette indexes 64 and up that stand for system colours.
SYSTEM_INDEXES = {64: 30, 72: 30, 77: 30, 65: 28, 75: 28, 78: 28, 66: 29, 76: 29, 67: 7, 68: 10,
                  69: 8, 70: 9, 71: 15, 73: 27, 80: 21}
H_ALIGN = {"Center": 2, "Right": 3, "Justify": 4, "Distributed": 7}
V_ALIGN = {"Center": 2, "Bottom": 3, "Justify": 4, "Distributed": 7}

ATTR = re.compile(r"([\w:.-]+)\s*=\s*(?:\"([^\"]*)\"|'([^']*)')")


def attrs(tag):
    found = {}
    for m in ATTR.finditer(tag):
        found.setdefault(m.group(1), html.unescape(m.group(2) if m.group(2) is not None else m.group(3)))
    return found


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def html_color(text):
    text = text.strip()
    if text.startswith("#"):
        digits = text[1:]
        if len(digits) == 3:
            digits = "".join(c * 2 for c in digits)
        digits = (digits + "000000")[:6]
        if not re.fullmatch(r"[0-9a-fA-F]{6}", digits):
            return None
        return "FF" + digits.upper()
    name = HTML_COLORS.get(text.lower())
    return "FF" + name if name else None


def vml_color(text):
    text = text.strip()
    open_at = text.find("[")
    if open_at <= 0:
        return html_color(text)
    close_at = text.find("]", open_at)
    if close_at < 0:
        return None
    before = text[:open_at].strip()
    color = html_color(before)
    if color:
        return color
    if before in SYSTEM_NAMES:
        return "sys%d" % SYSTEM_NAMES[before]
    index = int(text[open_at + 1:close_at].strip())
    if index < 64:
        raise NotImplementedError("palette colour " + text)
    system = SYSTEM_INDEXES.get(index)
    return "sys%d" % system if system else "00000000"  # automatic: transparent black


def look(shape_attrs, name, on_default, color_name):
    value = shape_attrs.get(name, "")
    on = on_default if value == "" else value in ("t", "T", "true", "True")
    if not on:
        return "none"
    return vml_color(shape_attrs.get(color_name, "")) or "default"


def html_text(markup):
    """The plain text of a text box's HTML: runs of blanks are one blank, none
    at the start of a line; br breaks the line, a div ends its line."""
    text, pending_space, pending_break = "", False, False
    at = 0
    while at < len(markup):
        c = markup[at]
        if c == "<":
            end = markup.find(">", at)
            tag = markup[at + 1:end].strip().lower()
            name = re.match(r"/?[a-z0-9]*", tag).group(0)
            at = end + 1
            if name == "br":
                c = "\n"
            else:
                if name in ("div", "/div"):
                    pending_break = True
                continue
        elif c in " \t\r\n\u200b":
            if text and not text.endswith((" ", "\n")):
                pending_space = True
            at += 1
            continue
        elif c == "&":
            end = markup.find(";", at)
            c = html.unescape(markup[at:end + 1])
            at = end
        if pending_space:
            text += " "
            pending_space = False
        if pending_break and text and not text.endswith("\n"):
            text += "\n"
        pending_break = False
        text += c
        at += 1
    return text.replace("\u00a0", " ")


def cell_range(items):
    def a1(row, col):
        letters = ""
        col += 1
        while col:
            col, rest = divmod(col - 1, 26)
            letters = chr(65 + rest) + letters
        return "%s%d" % (letters, row + 1)
    left, top, right, bottom = items[0], items[2], items[4], items[6]
    return a1(top, left) + ":" + a1(bottom, right)


def rels_of(package, part):
    folder, base = posixpath.split(part)
    path = posixpath.join(folder, "_rels", base + ".rels")
    if path not in package.namelist():
        return {}
    found = {}
    for r in ET.fromstring(package.read(path)).iter(PKG_REL + "Relationship"):
        target = r.get("Target")
        target = target[1:] if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
        found[r.get("Id")] = (r.get("Type"), target)
    return found


def comments_of(package, part):
    comments = {}
    root = ET.fromstring(package.read(part))
    for c in root.iter(MAIN + "comment"):
        text = c.find(MAIN + "text")
        if text is None:
            continue
        plain = "".join(t.text or "" for t in text.iter(MAIN + "t")
                        if t not in [x for rph in text.iter(MAIN + "rPh") for x in rph.iter()])
        m = re.fullmatch(r"\$?([A-Z]+)\$?(\d+)", c.get("ref", ""))
        if not m:
            continue
        col = 0
        for ch in m.group(1):
            col = col * 26 + ord(ch) - 64
        comments.setdefault((int(m.group(2)) - 1, col - 1), plain)
    return comments


def vml_shapes(markup):
    types = {}
    for m in re.finditer(r"<v:shapetype\b([^>]*?)(/>|>(.*?)</v:shapetype>)", markup, re.S):
        a = attrs(m.group(1))
        if re.fullmatch(r"\d+", a.get("o:spt", "").strip()):
            types[int(a["o:spt"])] = a
    for m in re.finditer(r"<v:shape\b([^>]*?)(/>|>(.*?)</v:shape>)", markup, re.S):
        a, body = attrs(m.group(1)), m.group(3) or ""
        number = re.fullmatch(r"#_x0000_t(\d+)", a.get("type", ""))
        t = types.get(int(number.group(1)), {}) if number else {}
        filled = t.get("filled", "") in ("", "t", "T", "true", "True")
        stroked = t.get("stroked", "") in ("", "t", "T", "true", "True")
        data = re.search(r"<x:ClientData\b([^>]*)>(.*?)</x:ClientData>", body, re.S)
        if not data or attrs(data.group(1)).get("ObjectType") not in OBJECT_TYPES:
            continue
        items = dict((k, v.strip()) for k, v in re.findall(r"<x:(\w+)>([^<]*)</x:\1>", data.group(2)))
        anchor = [s.strip() for s in items.get("Anchor", "").split(",")]
        if len(anchor) != 8:
            continue
        box = re.search(r"<v:textbox\b[^>]*>(.*?)</v:textbox>", body, re.S)
        yield {"type": OBJECT_TYPES[attrs(data.group(1))["ObjectType"]],
               "range": cell_range([int(s or 0) for s in anchor]),
               "fill": look(a, "filled", filled, "fillcolor"),
               "line": look(a, "stroked", stroked, "strokecolor"),
               "halign": H_ALIGN.get(items.get("TextHAlign", ""), 1),
               "valign": V_ALIGN.get(items.get("TextVAlign", ""), 1),
               "text": html_text(box.group(1)) if box else "",
               "cell": (int(items.get("Row", -1)), int(items.get("Column", -1)))}


def workbook_lines(path):
    package = zipfile.ZipFile(path)
    book = ET.fromstring(package.read("xl/workbook.xml"))
    book_rels = rels_of(package, "xl/workbook.xml")
    for sheet in book.iter(MAIN + "sheet"):
        part = book_rels[sheet.get(REL + "id")][1]
        rels = rels_of(package, part)
        root = ET.fromstring(package.read(part))
        comments = {}
        for kind, target in rels.values():
            if kind.endswith("/comments"):
                comments.update(comments_of(package, target))
        boxes, others = {}, []
        for legacy in root.iter(MAIN + "legacyDrawing"):
            markup = package.read(rels[legacy.get(REL + "id")][1]).decode("utf-8", "replace")
            for shape in vml_shapes(markup):
                if shape["type"] == 25:
                    boxes[shape["cell"]] = shape
                else:
                    others.append(shape)
        for cell, text in comments.items():
            if cell in boxes:
                others.append(dict(boxes[cell], text=text))
        for s in others:
            # A comment box always carries its text object, an empty one too.
            aligned = s["text"] != "" or s["type"] == 25
            yield "\t".join([path, escape(sheet.get("name")), s["range"], str(s["type"]),
                             s["fill"], s["line"], str(s["halign"]) if aligned else "",
                             str(s["valign"]) if aligned else "", escape(s["text"])])


if __name__ == "__main__":
    for name in sys.argv[1:]:
        for line in workbook_lines(name):
            print(line)
