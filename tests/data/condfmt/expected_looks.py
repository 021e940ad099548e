#!/usr/bin/env python3
"""The cflook lines of tools/wbdump for an .xlsx workbook, computed from the
sheet XML alone (zipfile + ElementTree) by the rules the spreadsheet
application documents for its conditional formats:

  python3 expected_looks.py ../xlsx/NAME.xlsx YYYY-MM-DD > NAME.xlsx.looks.txt

The date is "today" for time-period rules. Rules with formulas (expression
rules, cell-is rules comparing with a reference) are not evaluated. Per cell:
the fill of the first rule by priority that holds and gives a fill (a solid
differential fill, or a colour scale), the font colour of the first that
gives one, the data bar (10%..90% of the cell, from the left) and the icon
(index 0 the lowest); a fill or font colour the cell's own format already
has is no change and is not written. Theme colours are read from the theme part, their
tint applied to the luminance in HLS as the file format describes.
"""
import colorsys
import datetime
import math
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def col_number(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def parse_ref(ref):
    m = re.match(r"\$?([A-Z]+)\$?(\d+)", ref)
    return int(m.group(2)), col_number(m.group(1))


def parse_sqref(sqref):
    ranges = []
    for part in sqref.split():
        a, _, b = part.partition(":")
        r1, c1 = parse_ref(a)
        r2, c2 = parse_ref(b) if b else (r1, c1)
        ranges.append((r1, c1, r2, c2))
    return ranges


def cell_name(row, col):
    name = ""
    while col:
        col, rem = divmod(col - 1, 26)
        name = chr(65 + rem) + name
    return name + str(row)


THEME = []  # ARGB texts by theme colour index, filled per workbook


def read_theme(z):
    A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
    root = ET.fromstring(z.read("xl/theme/theme1.xml"))
    scheme = root.find(".//%sclrScheme" % A)
    rgb = {}
    for el in scheme:
        child = el[0]
        rgb[el.tag[len(A):]] = (child.get("lastClr") if child.tag == A + "sysClr" else child.get("val")).upper()
    order = ["lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
             "hlink", "folHlink"]
    THEME[:] = ["FF" + rgb[name] for name in order]


def tinted(argb, tint):
    if not tint:
        return argb
    r, g, b = (int(argb[i:i + 2], 16) / 255 for i in (2, 4, 6))
    h, l, s = colorsys.rgb_to_hls(r, g, b)
    l = l * (1 + tint) if tint < 0 else l * (1 - tint) + tint
    return "FF" + "".join("%02X" % int(math.floor(x * 255 + 0.5)) for x in colorsys.hls_to_rgb(h, l, s))


def color_text(el):
    if el is None:
        return None
    if el.get("auto") == "1":
        return "FF000000"  # automatic: the window text colour
    if el.get("rgb"):
        return el.get("rgb").upper()
    if el.get("theme") is not None:
        return tinted(THEME[int(el.get("theme"))], float(el.get("tint", "0")))
    return None


def shared_strings(z):
    try:
        root = ET.fromstring(z.read("xl/sharedStrings.xml"))
    except KeyError:
        return []
    return ["".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])) for si in root.findall("m:si", NS)]


def own_colors(z):
    """By cell format index: the colour of its solid fill and of its font."""
    root = ET.fromstring(z.read("xl/styles.xml"))
    fills = root.findall("m:fills/m:fill", NS)
    fonts = root.findall("m:fonts/m:font", NS)
    out = []
    for xf in root.findall("m:cellXfs/m:xf", NS):
        fill = fills[int(xf.get("fillId", "0"))].find("m:patternFill", NS)
        solid = fill is not None and fill.get("patternType") == "solid"
        fill_color = color_text(fill.find("m:fgColor", NS)) if solid else None
        font_color = color_text(fonts[int(xf.get("fontId", "0"))].find("m:color", NS))
        out.append((fill_color, font_color))
    return out


def dxfs(z):
    root = ET.fromstring(z.read("xl/styles.xml"))
    out = []
    for dxf in root.findall("m:dxfs/m:dxf", NS):
        fill = dxf.find("m:fill/m:patternFill", NS)
        fill_color = None
        if fill is not None and fill.get("patternType") in (None, "solid"):
            # A differential solid fill keeps its colour as the background colour.
            fill_color = color_text(fill.find("m:bgColor", NS)) or color_text(fill.find("m:fgColor", NS))
        elif fill is not None and fill.get("patternType") != "none":
            fill_color = color_text(fill.find("m:fgColor", NS))  # the pattern's ink
        out.append({"fill": fill_color, "font": color_text(dxf.find("m:font/m:color", NS))})
    return out


def sheets(z):
    wb = ET.fromstring(z.read("xl/workbook.xml"))
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    for s in wb.findall("m:sheets/m:sheet", NS):
        target = targets[s.get(REL)]
        yield s.get("name"), "xl/" + target if not target.startswith("/") else target[1:]


def cells_of(root, strings, styles_of):
    """(row, col) -> value: float, str, bool, ('error', text) or None for a blank;
    styles_of gets (row, col) -> cell format index."""
    cells = {}
    for c in root.iter("{%s}c" % NS["m"]):
        row, col = parse_ref(c.get("r"))
        styles_of[(row, col)] = int(c.get("s", "0"))
        t = c.get("t", "n")
        v = c.find("m:v", NS)
        if t == "inlineStr":
            value = "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))
        elif v is None:
            value = None
        elif t == "s":
            value = strings[int(v.text)]
        elif t in ("str",):
            value = v.text or ""
        elif t == "b":
            value = v.text == "1"
        elif t == "e":
            value = ("error", v.text)
        else:
            value = float(v.text)
        cells[(row, col)] = value
    return cells


def is_number(v):
    return isinstance(v, float)


def percentile(sorted_values, p):
    p = min(max(p, 0.0), 1.0)
    at = p * (len(sorted_values) - 1)
    low = math.floor(at)
    high = min(low + 1, len(sorted_values) - 1)
    return sorted_values[low] + (at - low) * (sorted_values[high] - sorted_values[low])


def threshold(cfvo, numbers):
    kind, val = cfvo.get("type"), cfvo.get("val")
    lo, hi = numbers[0], numbers[-1]
    if kind in ("num", "formula"):
        try:
            return float(val)
        except (TypeError, ValueError):
            return None
    if kind == "percent":
        return lo + (hi - lo) * float(val) / 100
    if kind == "percentile":
        return percentile(numbers, float(val) / 100)
    if kind == "min":
        return lo
    if kind == "max":
        return hi
    return None


def key(v):
    if v is None or v == "":
        return None
    if isinstance(v, str):
        return ("s", v.upper())
    return (type(v).__name__, v)


def serial_to_date(serial):
    return datetime.date(1899, 12, 30) + datetime.timedelta(days=math.floor(serial))


def in_period(period, day, today):
    sunday = today - datetime.timedelta(days=(today.weekday() + 1) % 7)
    month = (day.year * 12 + day.month) - (today.year * 12 + today.month)
    return {
        "today": day == today,
        "yesterday": day == today - datetime.timedelta(days=1),
        "tomorrow": day == today + datetime.timedelta(days=1),
        "last7Days": today - datetime.timedelta(days=6) <= day <= today,
        "thisMonth": month == 0, "lastMonth": month == -1, "nextMonth": month == 1,
        "thisWeek": sunday <= day < sunday + datetime.timedelta(days=7),
        "lastWeek": sunday - datetime.timedelta(days=7) <= day < sunday,
        "nextWeek": sunday + datetime.timedelta(days=7) <= day < sunday + datetime.timedelta(days=14),
    }.get(period)


def constant(text):
    if text is None:
        return None
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1].replace('""', '"')
    try:
        return float(text)
    except ValueError:
        return None


def compare(a, b):
    """-1/0/1: blanks count as 0, numbers before texts, texts ignoring case."""
    if a is None:
        a = 0.0
    rank = lambda v: 0 if is_number(v) else (1 if isinstance(v, str) else 2)
    if rank(a) == 2 or rank(b) == 2:
        return None
    if rank(a) != rank(b):
        return -1 if rank(a) < rank(b) else 1
    if isinstance(a, str):
        a, b = a.upper(), b.upper()
    return (a > b) - (a < b)


OPS = {"equal": lambda c: c == 0, "notEqual": lambda c: c != 0, "greaterThan": lambda c: c > 0,
       "lessThan": lambda c: c < 0, "greaterThanOrEqual": lambda c: c >= 0, "lessThanOrEqual": lambda c: c <= 0}


def text_of(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if is_number(v):
        return ("%.15g" % v)
    if isinstance(v, tuple):
        return v[1]
    return v


def holds(rule, v, values, today):
    """True/False, or None for a rule that needs a calculation."""
    kind = rule.get("type")
    numbers = sorted(x for x in values if is_number(x))
    if kind == "cellIs":
        formulas = [f.text for f in rule.findall("m:formula", NS)]
        consts = [constant(f) for f in formulas]
        if not consts or any(c is None for c in consts):
            return None
        c1 = compare(v, consts[0])
        if c1 is None:
            return False
        op = rule.get("operator")
        if op in ("between", "notBetween"):
            c2 = compare(v, consts[1])
            inside = c2 is not None and ((c1 >= 0 and c2 <= 0) or (c1 <= 0 and c2 >= 0))
            return inside if op == "between" else not inside
        return OPS[op](c1)
    if kind in ("containsText", "notContainsText", "beginsWith", "endsWith"):
        t, s = rule.get("text", "").upper(), text_of(v).upper()
        return {"containsText": t in s, "notContainsText": t not in s,
                "beginsWith": s.startswith(t), "endsWith": s.endswith(t)}[kind]
    if kind in ("duplicateValues", "uniqueValues"):
        k = key(v)
        if k is None:
            return False
        count = sum(1 for x in values if key(x) == k)
        return count > 1 if kind == "duplicateValues" else count == 1
    if kind == "top10":
        if not is_number(v) or not numbers:
            return False
        rank = int(rule.get("rank", "10"))
        n = len(numbers)
        count = max(1, n * min(rank, 100) // 100) if rule.get("percent") == "1" else rank
        count = min(count, n)
        if rule.get("bottom") == "1":
            return v <= numbers[count - 1]
        return v >= numbers[n - count]
    if kind == "aboveAverage":
        if not is_number(v) or not numbers:
            return False
        avg = sum(numbers) / len(numbers)
        dev = int(rule.get("stdDev", "0"))
        sd = 0.0
        if dev and len(numbers) > 1:
            sd = math.sqrt(sum((x - avg) ** 2 for x in numbers) / (len(numbers) - 1))
        equal = rule.get("equalAverage") == "1"
        if rule.get("aboveAverage") == "0":
            limit = avg - dev * sd
            return v <= limit if equal else v < limit
        limit = avg + dev * sd
        return v >= limit if equal else v > limit
    if kind == "timePeriod":
        if not is_number(v):
            return False
        return in_period(rule.get("timePeriod"), serial_to_date(v), today)
    return None


def mix(a, b, f):
    ca = [int(a[i:i + 2], 16) for i in (2, 4, 6)]
    cb = [int(b[i:i + 2], 16) for i in (2, 4, 6)]
    return "FF" + "".join("%02X" % int(math.floor(x + (y - x) * f + 0.5)) for x, y in zip(ca, cb))


def scale_color(rule, v, numbers):
    cs = rule.find("m:colorScale", NS)
    cfvos = cs.findall("m:cfvo", NS)
    colors = [color_text(c) for c in cs.findall("m:color", NS)]
    points = [threshold(c, numbers) for c in cfvos]
    if None in points or None in colors:
        return None
    if v <= points[0]:
        return colors[0]
    for i in range(1, len(points)):
        if v > points[i]:
            continue
        lo, hi = points[i - 1], points[i]
        return mix(colors[i - 1], colors[i], (v - lo) / (hi - lo) if hi > lo else 1.0)
    return colors[-1]


X14 = "{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}"
XM = "{http://schemas.microsoft.com/office/excel/2006/main}"


def x14_threshold(cfvo, numbers):
    kind = cfvo.get("type")
    if kind == "autoMin":
        return min(0.0, numbers[0])
    if kind == "autoMax":
        return max(0.0, numbers[-1])
    f = cfvo.find(XM + "f")
    plain = ET.Element("cfvo", {"type": kind, "val": f.text if f is not None else (cfvo.get("val") or "")})
    return threshold(plain, numbers)


def data_bar(rule, v, numbers, x14bars):
    """Positive bars only: these workbooks hold no negative values in bars."""
    db = rule.find("m:dataBar", NS)
    ext = rule.find("m:extLst/m:ext/" + X14 + "id", NS)
    x14 = x14bars.get(ext.text) if ext is not None else None
    color = color_text(db.find("m:color", NS))
    if x14 is not None:
        cfvos = x14.findall(X14 + "cfvo")
        lo, hi = x14_threshold(cfvos[0], numbers), x14_threshold(cfvos[1], numbers)
        minl, maxl = int(x14.get("minLength", "10")) / 100, int(x14.get("maxLength", "90")) / 100
        rtl = x14.get("direction") == "rightToLeft"
    else:
        cfvos = db.findall("m:cfvo", NS)
        lo, hi = threshold(cfvos[0], numbers), threshold(cfvos[1], numbers)
        minl, maxl = int(db.get("minLength", "10")) / 100, int(db.get("maxLength", "90")) / 100
        rtl = False
    if lo is None or hi is None:
        return None
    clamped = min(max(v, min(lo, hi)), max(lo, hi))
    frac = (clamped - lo) / (hi - lo) if hi > lo else 1.0
    start, end = 0.0, minl + frac * (maxl - minl)
    if rtl:
        start, end = 1 - end, 1 - start
    return "%.3f-%.3f/%s" % (start, end, color)


def icon(rule, v, numbers):
    s = rule.find("m:iconSet", NS)
    name = s.get("iconSet", "3TrafficLights1")
    count = int(name[0])
    index = 0
    for i, cfvo in enumerate(s.findall("m:cfvo", NS)[1:count]):
        t = threshold(cfvo, numbers)
        if t is None:
            return None
        if (v >= t) if cfvo.get("gte", "1") == "1" else (v > t):
            index = i + 1
    if s.get("reverse") == "1":
        index = count - 1 - index
    return "%s:%d" % (name, index)


def looks(path, today):
    z = zipfile.ZipFile(path)
    read_theme(z)
    strings, styles, own = shared_strings(z), dxfs(z), own_colors(z)
    for name, part in sheets(z):
        root = ET.fromstring(z.read(part))
        style_index = {}
        cells = cells_of(root, strings, style_index)
        x14bars = {r.get("id"): r.find(X14 + "dataBar") for r in root.iter(X14 + "cfRule")
                   if r.get("type") == "dataBar"}
        formats = []
        for cf in root.findall("m:conditionalFormatting", NS):
            ranges = parse_sqref(cf.get("sqref"))
            values = [v for (r, c), v in cells.items()
                      if any(r1 <= r <= r2 and c1 <= c <= c2 for r1, c1, r2, c2 in ranges)]
            for rule in cf.findall("m:cfRule", NS):
                formats.append((int(rule.get("priority")), ranges, values, rule))
        formats.sort(key=lambda f: f[0])
        for (row, col) in sorted(cells):
            v = cells[(row, col)]
            fill = font = bar = ic = None
            applied = False
            for _, ranges, values, rule in formats:
                if not any(r1 <= row <= r2 and c1 <= col <= c2 for r1, c1, r2, c2 in ranges):
                    continue
                numbers = sorted(x for x in values if is_number(x))
                kind = rule.get("type")
                got = False
                if kind in ("colorScale", "dataBar", "iconSet"):
                    if is_number(v) and numbers:
                        if kind == "colorScale":
                            got = True
                            fill = fill or scale_color(rule, v, numbers)
                        elif kind == "dataBar" and bar is None:
                            bar = data_bar(rule, v, numbers, x14bars)
                            got = bar is not None
                        elif kind == "iconSet" and ic is None:
                            ic = icon(rule, v, numbers)
                            got = ic is not None
                elif holds(rule, v, values, today):
                    got = True
                    d = styles[int(rule.get("dxfId"))] if rule.get("dxfId") is not None else {}
                    fill = fill or d.get("fill")
                    font = font or d.get("font")
                applied = applied or got
                if got and rule.get("stopIfTrue") == "1":
                    break
            own_fill, own_font = own[style_index[(row, col)]]
            fill = None if fill == own_fill else fill
            font = None if font == own_font else font
            if fill or font or bar or ic:
                print("\t".join(["cflook", name, cell_name(row, col), fill or "-", font or "-", bar or "-",
                                 ic or "-"]))


if __name__ == "__main__":
    looks(sys.argv[1], datetime.date.fromisoformat(sys.argv[2]))
