#!/usr/bin/python3
"""The texts and frames of every chart of a BIFF8 workbook, read from the
records with olefile, in the layout of wbdump's charttext and chartframe
lines (with the section word).

Usage: chart_formats_from_records.py WORKBOOK.xls > OUT.tsv

charttext: sheet, chart number (the chart sheet's own chart first, then the
embedded charts in the order of their substreams), text number in record
order, linked object, series, point (OBJECTLINK; 0, -1, -1 without one),
horizontal and vertical alignment as the chart object interface numbers them,
background mode, colour RRGGBB, x, y, width, height (0..4000), rotation, the
last FONTX's font name and size in twips (empty without FONTX), and the shown
parts of a label (value, category, percentage, bubble, key, deleted).
chartframe: sheet, chart number, frame number, the owner ("plotarea" after a
PLOTAREA, else the id of the record whose block holds it), the last line
(colour, width in points, pattern, "auto" or "set"; empty without one), the
last fill (foreground, background, pattern, "auto" or "set") and the number of
properties of the first GELFRAME's table (empty without one).
chartaxisformat: sheet, chart number, axis number (axis groups in order, their
AXIS records in order), the lines an AXISLINEFORMAT names with the LINEFORMAT
right after it (axis, major grid, minor grid, wall border), the wall fill, the
label colour and rotation (TICK), the FONTX index, the IFMT index, the crossing,
between-categories and crosses-at-maximum flags (CATSERRANGE; 1, 1, 0 without
one), the minor unit and crossing value when not automatic (VALUERANGE), and
the AXCEXT words (minimum, maximum, major value and unit, minor value and
unit, base unit, flags) joined by "/", and the axis group's rectangle
(AXISPARENT x, y, width, height) joined by "/".
chartpointformat: sheet, chart number, series number (series that name no
parent in a SERPARENT), point (-1: the last whole-series DATAFORMAT, written
when it sets something), its line, fill, marker (type, size, foreground,
background, "auto" or "set", no background, no foreground), explosion and
smoothed flag.
chartlegendentry: sheet, chart, series, LEGENDEXCEPTION entry, deleted, own text.
charterrorbar: sheet, chart, series, bar number, "x" or "y", direction (1 both,
2 plus, 3 minus), value source, fixed value, T-shaped, plus and minus custom
values (literals only; a formula prints "?"), the bars' line.
chartlegendtext: sheet, chart, the first legend's rectangle, its POS x2 and
y2 (0 without POS), and its TEXT's alignments, colour and FONTX font."""
import struct
import sys

import olefile

CONTINUE = 0x3C
BOF, EOF = 0x809, 0x0A
BEGIN, END = 0x1033, 0x1034


def records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        yield rid, data[pos + 4 : pos + 4 + size]
        pos += 4 + size


def joined(data):
    out = []
    for rid, body in records(data):
        if rid == CONTINUE and out and out[-1][0] >= 0x1001:
            out[-1][1] += body
        else:
            out.append([rid, bytearray(body)])
    return out


def biff8_string(body, at, count_size):
    count = body[at] if count_size == 1 else struct.unpack_from("<H", body, at)[0]
    flags = body[at + count_size]
    start = at + count_size + 1
    if flags & 1:
        return body[start : start + 2 * count].decode("utf-16-le", "replace")
    return body[start : start + count].decode("latin-1")


class Node:
    def __init__(self, rid, body):
        self.rid, self.body, self.children = rid, bytes(body), []


def tree(recs):
    """The CHART record's tree: a record followed by BEGIN owns the block."""
    top = []
    stack = [top]
    for rid, body in recs:
        if rid == BEGIN:
            parent = stack[-1][-1]
            parent.children.append(Node(rid, body))
            stack.append(parent.children)
            continue
        stack[-1].append(Node(rid, body))
        if rid == END:
            stack.pop()
            if len(stack) == 1:
                break
    return top


def u16(b, at, default=0):
    return struct.unpack_from("<H", b, at)[0] if len(b) >= at + 2 else default


def s16(b, at):
    return struct.unpack_from("<h", b, at)[0] if len(b) >= at + 2 else 0


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0] if len(b) >= at + 4 else 0


def rgb(b, at):
    return "%02X%02X%02X" % (b[at], b[at + 1], b[at + 2]) if len(b) >= at + 3 else "000000"


def clamp(v):
    return max(0, min(4000, v))


def font_of(fonts, index):
    if index == 4 or index < 0 or not fonts:
        return fonts[0] if fonts else ("", 0)
    position = index if index < 4 else index - 1
    return fonts[position] if position < len(fonts) else fonts[0]


def width(code):
    return {-1: "0.25", 1: "2", 2: "3"}.get(code, "1")


def text_line(node, fonts):
    b = node.body
    h = {2: 2, 3: 3, 4: 5}.get(b[0] if b else 0, 1)
    v = {2: 1, 3: 2, 4: 3}.get(b[1] if len(b) > 1 else 0, 0)
    link, series, point = 0, -1, -1
    font = None
    for c in node.children:
        if c.rid == 0x1027:
            link, series, point = u16(c.body, 0), u16(c.body, 2), s16(c.body, 4)
        elif c.rid == 0x1026:
            font = font_of(fonts, u16(c.body, 0))
    flags = u16(b, 24)
    shown = [name for bit, name in ((0x0004, "value"), (0x4800, "category"), (0x1000, "percentage"),
                                    (0x2000, "bubble"), (0x0002, "key"), (0x0040, "deleted")) if flags & bit]
    x = struct.unpack_from("<i", b, 8)[0] if len(b) >= 12 else 0
    y = struct.unpack_from("<i", b, 12)[0] if len(b) >= 16 else 0
    return [str(link), str(series), str(point), str(h), str(v), str(b[2] if len(b) > 2 else 0), rgb(b, 4),
            str(clamp(x)), str(clamp(y)), str(clamp(u16(b, 16))), str(clamp(u16(b, 20))),
            str(b[30] if len(b) > 30 else 0), font[0] if font else "", str(font[1]) if font else "",
            ",".join(shown)]


def frame_line(owner, node):
    line = fill = gel = ""
    kids = node.children
    for i, c in enumerate(kids):
        b = c.body
        if c.rid == 0x1007:
            line = "%s/%s/%d/%s" % (rgb(b, 0), width(s16(b, 6)), u16(b, 4), "auto" if u16(b, 8) & 1 else "set")
        elif c.rid == 0x100A:
            fill = "%s/%s/%d/%s" % (rgb(b, 0), rgb(b, 4), u16(b, 8), "auto" if u16(b, 10) & 1 else "set")
        elif c.rid == 0x1066 and gel == "":
            gel = str(u16(b, 0) >> 4)
    return [owner, line, fill, gel]


def walk(nodes, parent_id, out_texts, out_frames, fonts):
    previous = None
    for n in nodes:
        if n.rid == 0x1025:
            out_texts.append(text_line(n, fonts))
        elif n.rid == 0x1032:
            owner = "plotarea" if previous == 0x1035 else "%04X" % parent_id
            out_frames.append(frame_line(owner, n))
        walk(n.children, n.rid, out_texts, out_frames, fonts)
        previous = n.rid


def number(v):
    return "%.15g" % v


def f64(b, at):
    return struct.unpack_from("<d", b, at)[0] if len(b) >= at + 8 else 0.0


def line_of(b):
    return "%s/%s/%d/%s" % (rgb(b, 0), width(s16(b, 6)), u16(b, 4), "auto" if u16(b, 8) & 1 else "set")


def fill_of(b):
    return "%s/%s/%d/%s" % (rgb(b, 0), rgb(b, 4), u16(b, 8), "auto" if u16(b, 10) & 1 else "set")


def axis_row(axis, parent):
    lines = ["", "", "", ""]
    wall = ""
    color, rotation, font, fmt = "000000", 0, "", ""
    crossing, between, at_max = 1, 1, 0
    minor = cross = dates = ""
    line_id = None
    for c in axis.children:
        b = c.body
        if c.rid == 0x1021:
            line_id = u16(b, 0)
            continue
        if c.rid == 0x1007 and line_id is not None and line_id < 4:
            lines[line_id] = line_of(b)
        elif c.rid == 0x101F:
            flags = u16(b, 40)
            minor = "" if flags & 0x08 else number(f64(b, 24))
            cross = "" if flags & 0x10 else number(f64(b, 32))
        elif c.rid == 0x1020:
            crossing, between, at_max = u16(b, 0), u16(b, 6) & 1, (u16(b, 6) >> 1) & 1
        elif c.rid == 0x100A:
            wall = fill_of(b)
        elif c.rid == 0x101E:
            color, rotation = rgb(b, 4), u16(b, 28)
        elif c.rid == 0x1026:
            font = str(u16(b, 0))
        elif c.rid == 0x104E:
            fmt = str(u16(b, 0))
        elif c.rid == 0x1062:
            dates = "/".join(str(u16(b, at)) for at in (0, 2, 4, 6, 8, 10, 12, 16))
        line_id = None
    group = "/".join(str(struct.unpack_from("<i", parent.body, at)[0]) if len(parent.body) >= at + 4 else "0"
                     for at in (2, 6, 10, 14))
    return lines + [wall, color, str(rotation), font, fmt, str(crossing), str(between), str(at_max), minor, cross,
                    dates, group]


def point_row(df):
    b = df.body
    point = -1 if u16(b, 0, 0xFFFF) == 0xFFFF else u16(b, 0)
    line = fill = marker = ""
    explosion, smoothed = 0, 0
    for c in df.children:
        cb = c.body
        if c.rid == 0x1007:
            line = line_of(cb)
        elif c.rid == 0x100A:
            fill = fill_of(cb)
        elif c.rid == 0x1009:
            flags = u16(cb, 10)
            marker = "%d/%d/%s/%s/%s/%d/%d" % (u16(cb, 8), u16(cb, 16), rgb(cb, 0), rgb(cb, 4),
                                               "auto" if flags & 1 else "set", (flags >> 4) & 1, (flags >> 5) & 1)
        elif c.rid == 0x100B:
            explosion = u16(cb, 0)
        elif c.rid == 0x105D:
            smoothed = u16(cb, 0) & 1
    return point, [line, fill, marker, str(explosion), str(smoothed)]


def values_link(series):
    for c in series.children:
        if c.rid == 0x1051 and c.body[:1] == b"\x01":
            kind = c.body[1] if len(c.body) > 1 else 0
            if kind == 1:
                texts = [biff8_string(t.body, 2, 1) for t in c.children if t.rid == 0x100D]
                return '"%s"' % texts[-1] if texts else '""'
            return "?" if kind == 2 else ""
    return ""


def error_bars(children):
    bars = []
    for child in children:
        aux = [c for c in child.children if c.rid == 0x105B]
        if not aux:
            continue
        b = aux[0].body
        kind = b[0] if b else 0
        horizontal = kind in (1, 2)
        direction = {1: 2, 3: 2, 2: 3, 4: 3}.get(kind, 0)
        joined = None
        for e in bars:
            if joined is None and e["h"] == horizontal and e["dir"] != direction and e["dir"] != 1:
                e["dir"] = 1
                joined = e
        if joined is None:
            joined = {"h": horizontal, "dir": direction, "src": b[1] if len(b) > 1 else 0, "fixed": f64(b, 4),
                      "tee": 1 if len(b) > 2 and b[2] else 0, "plus": "", "minus": "", "line": None}
            bars.append(joined)
        joined["minus" if direction == 3 else "plus"] = values_link(child)
        if joined["line"] is None:
            for df in child.children:
                if df.rid == 0x1006 and u16(df.body, 0, 0xFFFF) == 0xFFFF:
                    found = [c for c in df.children if c.rid == 0x1007]
                    if found:
                        joined["line"] = line_of(found[0].body)
                        break
    return [["x" if e["h"] else "y", str(e["dir"]), str(e["src"]), number(e["fixed"]), str(e["tee"]), e["plus"],
             e["minus"], e["line"] or ""] for e in bars]


def top_series(chart):
    """The SERIES of the chart, those naming a parent hung under it."""
    series = [n for n in chart.children if n.rid == 0x1003]
    kids = {id(n): [] for n in series}
    for i in range(len(series) - 1, -1, -1):
        parents = [c for c in series[i].children if c.rid == 0x104A]
        if not parents:
            continue
        p = u16(parents[0].body, 0) - 1
        if 0 <= p < len(series):
            kids[id(series[p])].append(series[i])
            del series[i]
    return [(n, kids[id(n)]) for n in series]


def legend_row(chart, fonts):
    for parent in chart.children:
        if parent.rid != 0x1041:
            continue
        for fmt in parent.children:
            if fmt.rid != 0x1014:
                continue
            for legend in fmt.children:
                if legend.rid != 0x1015:
                    continue
                b = legend.body
                row = [str(u32(b, at)) for at in (0, 4, 8, 12)]
                pos = [c for c in legend.children if c.rid == 0x104F]
                row += [str(s16(pos[-1].body, 12)), str(s16(pos[-1].body, 16))] if pos else ["0", "0"]
                texts = [c for c in legend.children if c.rid == 0x1025]
                if texts:
                    t = texts[0].body
                    font = None
                    for c in texts[0].children:
                        if c.rid == 0x1026:
                            font = font_of(fonts, u16(c.body, 0))
                    row += [str({2: 2, 3: 3, 4: 5}.get(t[0] if t else 0, 1)),
                            str({2: 1, 3: 2, 4: 3}.get(t[1] if len(t) > 1 else 0, 0)), rgb(t, 4),
                            "%s/%d" % font if font else ""]
                return row
    return None


def details(nodes, fonts):
    chart = nodes[0]
    out = []
    axis = 0
    for parent in chart.children:
        if parent.rid == 0x1041:
            for a in parent.children:
                if a.rid == 0x101D:
                    axis += 1
                    out.append(("chartaxisformat", [str(axis)] + axis_row(a, parent)))
    for s, (series, children) in enumerate(top_series(chart), 1):
        whole = None
        points = []
        for c in series.children:
            if c.rid == 0x1006:
                point, row = point_row(c)
                if point < 0:
                    whole = row
                else:
                    points.append([str(point)] + row)
        if whole and (any(whole[:3]) or whole[3] != "0" or whole[4] != "0"):
            out.append(("chartpointformat", [str(s), "-1"] + whole))
        out += [("chartpointformat", [str(s)] + p) for p in points]
        for c in series.children:
            if c.rid == 0x1043:
                flags = u16(c.body, 2)
                out.append(("chartlegendentry", [str(s), str(s16(c.body, 0)), str(flags & 1), str((flags >> 1) & 1)]))
        for b, row in enumerate(error_bars(children), 1):
            out.append(("charterrorbar", [str(s), str(b)] + row))
    legend = legend_row(chart, fonts)
    if legend is not None:
        out.append(("chartlegendtext", legend))
    return out


def main(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook").read()
    recs = joined(data)
    names, fonts = [], []
    i = 0
    # Globals: sheet names and fonts.
    while i < len(recs):
        rid, body = recs[i]
        if rid == 0x85:
            names.append(biff8_string(body, 6, 1))
        elif rid == 0x31:
            fonts.append((biff8_string(body, 14, 1), u16(body, 0)))
        i += 1
        if rid == EOF:
            break
    sheet, depth, number = -1, 0, 0
    k = i
    while k < len(recs):
        rid, body = recs[k]
        if rid == BOF:
            if depth == 0:
                sheet += 1
                number = 0
            depth += 1
        elif rid == EOF:
            depth -= 1
        elif rid == 0x1002:
            number += 1
            texts, frames = [], []
            nodes = tree(recs[k:])
            walk(nodes, 0x1002, texts, frames, fonts)
            name = names[sheet] if 0 <= sheet < len(names) else ""
            for t, row in enumerate(texts, 1):
                print("\t".join(["charttext", name, str(number), str(t)] + row))
            for f, row in enumerate(frames, 1):
                print("\t".join(["chartframe", name, str(number), str(f)] + row))
            for section, row in details(nodes, fonts):
                print("\t".join([section, name, str(number)] + row))
        k += 1


if __name__ == "__main__":
    main(sys.argv[1])
