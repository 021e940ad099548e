#!/usr/bin/python3
# Checks the format, rowcolor and outline lines and the hyperlink markup of
# expected/formats.txt against what openpyxl (Debian python3-openpyxl) reads
# from formats.xlsx:
#   /usr/bin/python3 check_formats.py
# Where openpyxl gives no value the import's rule is applied here: a theme
# colour is looked up in the file's theme part, a general alignment follows
# the value's kind (text left, Boolean and error centred, the rest right), a
# fill other than solid gives white, rotation 255 sets nothing and 91..180
# turn into 90 - angle. Prints one line per difference; exits 1 on any.
import os
import re
import sys
import zipfile

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter

here = os.path.dirname(os.path.abspath(__file__))
book = os.path.join(here, "formats.xlsx")
wb = load_workbook(book)
ws = wb.active
theme = zipfile.ZipFile(book).read("xl/theme/theme1.xml").decode()
scheme = re.search(r"<a:clrScheme.*?</a:clrScheme>", theme, re.S).group(0)
slots = re.findall(r"<a:(dk1|lt1|dk2|lt2|accent\d|hlink|folHlink)>.*?(?:lastClr|val)=\"([0-9A-F]{6})\"", scheme, re.S)
theme_rgb = dict(slots)
# SpreadsheetML theme indexes: 0 lt1, 1 dk1, 2 lt2, 3 dk2, then the accents.
order = ["lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink",
         "folHlink"]


def rgb(color):
    if color is None:
        return ""
    if color.type == "theme":
        return "#" + theme_rgb[order[color.theme]]
    return "#" + color.rgb[-6:]


def expected_format(c):
    f = c.font
    styles = [w for w, on in (("bold", f.b), ("italic", f.i), ("underline", f.u), ("strikeout", f.strike)) if on]
    fill = "#" + c.fill.fgColor.rgb[-6:] if c.fill.fill_type == "solid" else "#FFFFFF"
    rot = c.alignment.textRotation or 0
    rotation = str(rot) if 1 <= rot <= 90 else str(90 - rot) if 91 <= rot <= 180 else ""
    h = c.alignment.horizontal
    if h in ("left", "center", "right"):
        align = h
    elif c.data_type in ("s", "str", "inlineStr"):
        align = "left"
    elif c.data_type in ("b", "e"):
        align = "center"
    else:
        align = "right"
    return [f.name, str(int(f.sz)), " ".join(styles), rgb(f.color), fill, rotation, align]


lines = open(os.path.join(here, "expected", "formats.txt"), encoding="utf-8").read().splitlines()
problems = []
formats = {f[1]: f[2:] for f in (l.split("\t") for l in lines) if f[0] == "format"}
texts = {f[0]: f[2] for f in (l.split("\t") for l in lines) if re.fullmatch(r"[A-Z]+\d+", f[0])}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        want = expected_format(c)
        if formats.get(c.coordinate) != want:
            problems.append("format %s: %s, openpyxl %s" % (c.coordinate, formats.get(c.coordinate), want))
        if c.hyperlink is not None:
            target = c.hyperlink.target or c.hyperlink.location
            if texts.get(c.coordinate) != '<a href = "%s">%s</a>' % (target, c.value):
                problems.append("link %s: %s" % (c.coordinate, texts.get(c.coordinate)))
# Row formats and outline nodes.
rows = {f[1]: f[2:] for f in (l.split("\t") for l in lines) if f[0] == "rowcolor"}
for r, dim in ws.row_dimensions.items():
    if dim.s:
        want = ["#" + dim.fill.fgColor.rgb[-6:], rgb(dim.font.color)]
        if rows.get(str(r)) != want:
            problems.append("rowcolor %d: %s, openpyxl %s" % (r, rows.get(str(r)), want))
# The formats of the empty cells: a formatted row's, else the column's,
# else the default one (an empty cell aligns right unless told otherwise).
def expected_line_format(style):
    f = style.font
    styles = [w for w, on in (("bold", f.b), ("italic", f.i), ("underline", f.u), ("strikeout", f.strike)) if on]
    fill = "#" + style.fill.fgColor.rgb[-6:] if style.fill.fill_type == "solid" else "#FFFFFF"
    rot = style.alignment.textRotation or 0
    rotation = str(rot) if 1 <= rot <= 90 else str(90 - rot) if 91 <= rot <= 180 else ""
    h = style.alignment.horizontal
    # A font element without name or size reads as Arial 10 (the loader's rule).
    return [f.name or "Arial", str(int(f.sz or 10)), " ".join(styles), rgb(f.color), fill, rotation,
            h if h in ("left", "center", "right") else "right"]


class LineStyle:
    def __init__(self, font, fill, alignment):
        self.font, self.fill, self.alignment = font, fill, alignment


row_formats = {f[1]: f[2:] for f in (l.split("\t") for l in lines) if f[0] == "rowformat"}
for r, dim in ws.row_dimensions.items():
    if dim.s and r <= ws.max_row:
        want = expected_line_format(LineStyle(dim.font, dim.fill, dim.alignment))
        if row_formats.get(str(r)) != want:
            problems.append("rowformat %d: %s, openpyxl %s" % (r, row_formats.get(str(r)), want))
col_formats = {f[1]: f[2:] for f in (l.split("\t") for l in lines) if f[0] == "colformat"}
default = LineStyle(wb._fonts[0], wb._fills[0], wb._alignments[0])
for col in range(1, ws.max_column + 1):
    letter = get_column_letter(col)
    dim = ws.column_dimensions.get(letter)
    style = LineStyle(dim.font, dim.fill, dim.alignment) if dim is not None and dim.style_id else default
    want = expected_line_format(style)
    if col_formats.get(letter) != want:
        problems.append("colformat %s: %s, openpyxl %s" % (letter, col_formats.get(letter), want))
levels = {r: d.outline_level for r, d in ws.row_dimensions.items()}
nodes = []
for level in range(1, 8):
    r = 1
    while r <= ws.max_row:
        nxt = r + 1
        if levels.get(r, 0) == level:
            while nxt <= ws.max_row and levels.get(nxt, 0) >= level:
                nxt += 1
            nodes.append("outline\t%d\t%d" % (r - 1, nxt - r + 1))
        r = nxt
if [l for l in lines if l.startswith("outline\t")] != nodes:
    problems.append("outline nodes differ: openpyxl gives %s" % nodes)
for p in problems:
    print(p)
print("%d problems" % len(problems))
sys.exit(1 if problems else 0)
