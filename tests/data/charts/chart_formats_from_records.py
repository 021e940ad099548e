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
properties of the first GELFRAME's table (empty without one)."""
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
        k += 1


if __name__ == "__main__":
    main(sys.argv[1])
