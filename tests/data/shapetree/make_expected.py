#!/usr/bin/python3
# The expected shapetree lines, read independently of the engine: binary
# workbooks through olefile and a small BIFF + OfficeArt record walk, Open XML
# workbooks from their drawing parts' XML (xml.etree). Run from the
# repository root:  /usr/bin/python3 tests/data/shapetree/make_expected.py > tests/data/shapetree/expected.tsv
import struct, sys, zipfile, posixpath
import xml.etree.ElementTree as ET
import olefile

XLS = ["poi__15228.xls", "poi__47847.xls", "poi__34775.xls", "poi__29982.xls", "calamine__picture.xls",
       "edr__Test_git_issue321.xls", "poi__SimpleWithImages-mac.xls", "phpss__30template.xls",
       "poi__WithThreeCharts.xls", "poi__12843-1.xls",
       "sheetjs__comments_stress_test.xls", "poi__44593.xls", "xlrd__Formate.xls"]
XLSX = ["edr__Test_LotsOfSheets.xlsx", "phpss__double_attr_drawing.xlsx",
        "calamine__issue_261.xlsx", "phpss__issue.3613.xlsx", "poi__stress024.xlsx",
        "poi__ConditionalFormattingSamples.xlsx", "poi__57181.xlsm",
        "shapetree/connectors.xlsx"]
MAX_ROW, MAX_COL = 1048575, 16383


def esc(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def col_name(c):  # 1-based
    s = ""
    while c > 0:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def range_text(r1, c1, r2, c2):  # 0-based corners
    t = col_name(c1 + 1) + str(r1 + 1)
    if (r1, c1) != (r2, c2):
        t += ":" + col_name(c2 + 1) + str(r2 + 1)
    return t


# The last four fields (geometry, connector ends, hyperlinks, settings) are
# read from Open XML drawings only: "*" elsewhere.
def line(sheet, path, sid, stype, name, anchor, flags, children, geometry="*", connection="*", link="*",
         settings="*"):
    return "\t".join(["shapetree", esc(sheet), esc(path), str(sid), str(stype), esc(name), anchor, flags,
                      str(children), esc(geometry), esc(connection), esc(link), esc(settings)])


# ---- binary: BIFF records, then the OfficeArt tree of each sheet ----

def biff_records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        yield pos, rid, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def sheets_of(data):
    sheets = []
    for pos, rid, body in biff_records(data):
        if rid == 0x0085:
            offset, _, kind, cch, flags = struct.unpack_from("<IBBBB", body, 0)
            raw = body[8:]
            name = raw[:cch * 2].decode("utf-16-le") if flags & 1 else raw[:cch].decode("latin-1")
            sheets.append((offset, kind, name))
        if rid == 0x000A:
            break
    return sheets


def sheet_drawing(data, offset):
    # Drawing data: MSODRAWING, the CONTINUE records after it or after an OBJ,
    # and those after a TXO beyond its text and runs. Embedded chart
    # substreams (BOF .. EOF) inside the sheet's are skipped.
    chunks, depth, last, text_left, runs_left = [], 0, 0, 0, 0
    for pos, rid, body in biff_records(data[offset:]):
        if rid == 0x0809:
            depth += 1
            continue
        if rid == 0x000A:
            depth -= 1
            if depth == 0:
                break
            continue
        if depth != 1:
            continue
        if rid == 0x003C:
            if last in (0x00EC, 0x005D):
                chunks.append(body)
            elif last == 0x01B6:
                if text_left > 0:
                    wide = body[0] & 1 if body else 0
                    text_left -= (len(body) - 1) // (2 if wide else 1)
                elif runs_left > 0:
                    runs_left -= len(body)
                else:
                    chunks.append(body)
            continue
        last = rid
        if rid == 0x00EC:
            chunks.append(body)
        elif rid == 0x01B6 and len(body) >= 14:
            text_left, runs_left = struct.unpack_from("<HH", body, 10)
            if text_left == 0:
                runs_left = 0
    return b"".join(chunks)


class Rec:
    def __init__(self, ver, inst, rtype, body, children):
        self.ver, self.inst, self.type, self.body, self.children = ver, inst, rtype, body, children


def parse_escher(data, pos, end, depth=0):
    out = []
    while pos + 8 <= end:
        vi, rtype, length = struct.unpack_from("<HHI", data, pos)
        ver, inst = vi & 0xF, vi >> 4
        body_end = min(pos + 8 + length, end)
        children = parse_escher(data, pos + 8, body_end, depth + 1) if ver == 0xF and depth < 64 else []
        out.append(Rec(ver, inst, rtype, data[pos + 8:body_end], children))
        pos = pos + 8 + length
    return out


def opt_props(rec):
    props, complex_ids = {}, []
    n = rec.inst
    for i in range(n):
        if 6 * i + 6 > len(rec.body):
            break
        pid, value = struct.unpack_from("<HI", rec.body, 6 * i)
        props[pid & 0x3FFF] = value
        if pid & 0x8000:
            complex_ids.append((pid & 0x3FFF, value))
    data, cpos = {}, 6 * n
    for pid, length in complex_ids:
        data[pid] = rec.body[cpos:cpos + length]
        cpos += length
    return props, data


def shape_fields(sp):
    sid = stype = 0
    flags, name, anchor = [], "", ""
    for c in sp.children:
        if c.type == 0xF00A and len(c.body) >= 8:
            sid, f = struct.unpack_from("<II", c.body, 0)
            stype = c.inst
            flags = [n for bit, n in ((0x40, "fliph"), (0x80, "flipv"), (0x100, "connector")) if f & bit]
        elif c.type == 0xF00B:
            props, data = opt_props(c)
            if 896 in data:
                name = data[896].decode("utf-16-le", "replace").rstrip("\0")
            b = props.get(959, 0)
            if b & 0x20000 and b & 0x2:
                flags.append("hidden")
        elif c.type == 0xF010 and len(c.body) >= 18:
            _, c1, _, r1, _, c2, _, r2, _ = struct.unpack_from("<9H", c.body, 0)
            anchor = range_text(min(r1, MAX_ROW), min(c1, MAX_COL), min(r2, MAX_ROW), min(c2, MAX_COL))
    return sid, stype, name, anchor, ",".join(flags)


def has_anchor(sp):
    return any(c.type == 0xF010 for c in sp.children)


def walk_node(rec, path, sheet, out):
    if rec.type == 0xF004:
        sid, stype, name, anchor, flags = shape_fields(rec)
        out.append(line(sheet, path, sid, stype, name, anchor, flags, 0))
        return
    kids = [(i, c) for i, c in enumerate(rec.children) if c.ver == 0xF]
    first = rec.children[0] if rec.children and rec.children[0].type == 0xF004 else None
    sid, stype, name, _, flags = shape_fields(first) if first else (0, 0, "", "", "")
    if stype != 0:
        sid, name, flags = 0, "", ""
    out.append(line(sheet, path, sid, 0, name, "", ",".join(f for f in flags.split(",") if f == "hidden"),
                    len(kids)))
    for i, c in kids:
        walk_node(c, path + "\\" + str(i), sheet, out)


def xls_lines(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook").read()
    out = []
    for offset, kind, name in sheets_of(data):
        if kind not in (0, 2):
            continue
        drawing = sheet_drawing(data, offset)
        tree = parse_escher(drawing, 0, len(drawing))
        dg = next((r for r in tree if r.type == 0xF002), None)
        patriarch = next((r for r in dg.children if r.type == 0xF003), None) if dg else None
        if not patriarch:
            continue
        n = 0
        for top in patriarch.children[1:]:
            own = top if top.type == 0xF004 else (top.children[0] if top.children else None)
            if own is None or own.type != 0xF004 or not has_anchor(own):
                continue
            n += 1
            walk_node(top, "\\" + str(n), name, out)
    return out


# ---- Open XML: the drawing parts ----

NS = {"xdr": "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
      "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
STRICT = {"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing": NS["xdr"],
          "http://purl.oclc.org/ooxml/drawingml/main": NS["a"],
          "http://purl.oclc.org/ooxml/officeDocument/relationships": NS["r"],
          "http://purl.oclc.org/ooxml/spreadsheetml/main": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
SML = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def local(tag):
    return tag.split("}")[-1]


def load(z, name):
    text = z.read(name).decode("utf-8")
    for strict, transitional in STRICT.items():
        text = text.replace(strict, transitional)
    return ET.fromstring(text)


def rels(z, part):
    d, f = posixpath.split(part)
    name = posixpath.join(d, "_rels", f + ".rels")
    if name not in z.namelist():
        return {}
    return {r.get("Id"): posixpath.normpath(posixpath.join(d, r.get("Target"))) if not r.get("Target").startswith("/")
            else r.get("Target")[1:] for r in load(z, name)}


def xml_name(el):
    for nv in el:
        if local(nv.tag).startswith("nv"):
            for c in nv:
                if local(c.tag) == "cNvPr":
                    return c.get("name", ""), c.get("hidden") in ("1", "true")
    return "", False


def xml_flags(el, hidden):
    flags = []
    for sppr in el:
        if local(sppr.tag) in ("spPr", "grpSpPr"):
            for x in sppr:
                if local(x.tag) == "xfrm":
                    if x.get("flipH") in ("1", "true"):
                        flags.append("fliph")
                    if x.get("flipV") in ("1", "true"):
                        flags.append("flipv")
    if local(el.tag) == "cxnSp":
        flags.append("connector")
    if hidden:
        flags.append("hidden")
    return ",".join(flags)


SHAPES = ("sp", "pic", "cxnSp", "grpSp", "graphicFrame")


def nv_child(el, name):
    for nv in el:
        if local(nv.tag).startswith("nv"):
            for c in nv:
                if local(c.tag) == name:
                    return c
    return None


# The geometry as written: the preset with the adjust values of its avLst
# ("roundRect adj=30000"), "custom" for a custGeom, empty without either.
def xml_geometry(el):
    sppr = next((c for c in el if local(c.tag) == "spPr"), None)
    for g in (sppr if sppr is not None else []):
        if local(g.tag) == "custGeom":
            return "custom"
        if local(g.tag) == "prstGeom":
            text = g.get("prst")
            for gd in g.iter("{%s}gd" % NS["a"]):
                fmla = gd.get("fmla", "").split()
                text += " %s=%s" % (gd.get("name"), fmla[1] if len(fmla) == 2 and fmla[0] == "val" else " ".join(fmla))
            return text
    return ""


BW_MODES = ["auto", "gray", "ltGray", "invGray", "grayWhite", "blackGray", "blackWhite", "black", "white", "hidden"]
SHADOW_OBSCURED_URI = "{53640926-AAD7-44D8-BBD7-CCE9431645EC}"
TEXT_INSETS = (("lIns", 91440), ("tIns", 45720), ("rIns", 91440), ("bIns", 45720))


def number(v):
    v = round(v, 2)
    return ("%d" % v) if v == int(v) else ("%g" % v)


# What the shape's properties and text body say beyond its text: the turn
# (the other way when mirrored once), the black-and-white mode, whether the
# shadow is obscured, the text margins, no wrapping and the text anchor; an
# effect list of its own, its style's effect reference and its title.
def xml_settings(el):
    import math
    parts = []
    sppr = next((c for c in el if local(c.tag) in ("spPr", "grpSpPr")), None)
    xfrm = next((c for c in el if local(c.tag) == "xfrm"), None)
    if xfrm is None and sppr is not None:
        xfrm = sppr.find("a:xfrm", NS)
    if xfrm is not None and xfrm.get("rot"):
        rot = math.fmod(int(xfrm.get("rot")) / 60000, 360)
        if (xfrm.get("flipH") in ("1", "true")) != (xfrm.get("flipV") in ("1", "true")):
            rot = -rot
        rot = round(rot * 65536) / 65536  # as the 16.16 property holds it
        if rot != 0:
            parts.append("rot=" + number(rot))
    if sppr is not None:
        if sppr.get("bwMode") in BW_MODES:
            parts.append("bw=%d" % (BW_MODES.index(sppr.get("bwMode")) + 1))
        for ext in sppr.findall("a:extLst/a:ext", NS):
            if ext.get("uri") == SHADOW_OBSCURED_URI:
                for o in ext:
                    if local(o.tag) == "shadowObscured":
                        parts.append("shadowobscured=" + ("1" if o.get("val") in ("1", "true") else "0"))
    body = el.find("xdr:txBody/a:bodyPr", NS) if local(el.tag) == "sp" else None
    if body is not None:
        insets = [int(body.get(n, d)) for n, d in TEXT_INSETS]
        if insets != [d for _, d in TEXT_INSETS]:
            parts.append("inset=" + ",".join(str(i) for i in insets))
        if body.get("wrap") == "none":
            parts.append("wrap=none")
        anchor = {"ctr": 1, "b": 2}.get(body.get("anchor"), 0) + (3 if body.get("anchorCtr") in ("1", "true") else 0)
        if anchor:
            parts.append("anchor=%d" % anchor)
    if sppr is not None and sppr.find("a:effectLst", NS) is not None:
        parts.append("effectlst")
    ref = el.find("xdr:style/a:effectRef", NS)
    if ref is not None:
        parts.append("effectref=" + ref.get("idx", "0"))
    c = nv_child(el, "cNvPr")
    if c is not None and c.get("title"):
        parts.append("title=" + c.get("title"))
    return " ".join(parts)


# A connector's ends: the names of the shapes its stCxn and endCxn ids name,
# with the connection sites.
def xml_connection(el, names):
    if local(el.tag) != "cxnSp":
        return ""
    ends = []
    c = nv_child(el, "cNvCxnSpPr")
    for label, tag in (("start", "stCxn"), ("end", "endCxn")):
        e = c.find("a:" + tag, NS) if c is not None else None
        if e is not None and e.get("id") in names:
            ends.append("%s=%s:%s" % (label, names[e.get("id")], e.get("idx", "0")))
    return " ".join(ends)


# The hyperlinks of cNvPr: the click target, then "hover=" and the hover one.
def xml_links(el, links):
    c = nv_child(el, "cNvPr")
    parts = []
    for tag, label in (("hlinkClick", ""), ("hlinkHover", "hover=")):
        h = c.find("a:" + tag, NS) if c is not None else None
        if h is not None and links.get(h.get("{%s}id" % NS["r"])):
            parts.append(label + links[h.get("{%s}id" % NS["r"])])
    return " ".join(parts)


def xml_node(el, path, sheet, anchor, out, names, links):
    name, hidden = xml_name(el)
    if local(el.tag) != "grpSp":
        out.append(line(sheet, path, "*", "*", name, anchor, xml_flags(el, hidden), 0, xml_geometry(el),
                        xml_connection(el, names), xml_links(el, links), xml_settings(el)))
        return
    members = [c for c in el if local(c.tag) in SHAPES]
    out.append(line(sheet, path, "*", 0, name, "", "hidden" if hidden else "", len(members) + 1, "", "", ""))
    out.append(line(sheet, path + "\\0", "*", 0, name, anchor, xml_flags(el, hidden), 0, "", "",
                    xml_links(el, links)))
    for i, c in enumerate(members, 1):
        xml_node(c, path + "\\" + str(i), sheet, "", out, names, links)


# Relationship targets as written (hyperlinks are external addresses).
def raw_rels(z, part):
    d, f = posixpath.split(part)
    name = posixpath.join(d, "_rels", f + ".rels")
    return {r.get("Id"): r.get("Target") for r in load(z, name)} if name in z.namelist() else {}


def cell(el):
    get = lambda n: int(el.find("xdr:" + n, NS).text)
    return get("row"), get("col")


def xlsx_lines(path):
    z = zipfile.ZipFile(path)
    wb_rels = rels(z, "xl/workbook.xml")
    out = []
    for s in load(z, "xl/workbook.xml").iter("{%s}sheet" % SML):
        part = wb_rels.get(s.get("{%s}id" % NS["r"]))
        if not part or part not in z.namelist():
            continue
        sheet_rels = rels(z, part)
        n = 0
        for d in load(z, part).iter("{%s}drawing" % SML):
            drawing = sheet_rels.get(d.get("{%s}id" % NS["r"]))
            root_drawing = load(z, drawing)
            names = {c.get("id"): c.get("name", "") for c in root_drawing.iter("{%s}cNvPr" % NS["xdr"])}
            links = raw_rels(z, drawing)
            for anchor in root_drawing:
                kind = local(anchor.tag)
                if kind not in ("twoCellAnchor", "oneCellAnchor", "absoluteAnchor"):
                    continue
                shape = next((c for c in anchor if local(c.tag) in SHAPES), None)
                if shape is None:
                    continue
                text = ""
                if kind == "twoCellAnchor":
                    (r1, c1), (r2, c2) = cell(anchor.find("xdr:from", NS)), cell(anchor.find("xdr:to", NS))
                    text = range_text(r1, c1, r2, c2)
                elif kind == "oneCellAnchor":
                    r1, c1 = cell(anchor.find("xdr:from", NS))
                    text = range_text(r1, c1, r1, c1) + ":*"
                else:
                    text = "*"
                n += 1
                xml_node(shape, "\\" + str(n), s.get("name"), text, out, names, links)
        root = load(z, part)
        for ole in root.iter("{%s}oleObject" % SML):
            a = ole.find("{%s}objectPr/{%s}anchor" % (SML, SML))
            if a is None:
                continue
            (r1, c1), (r2, c2) = cell(a.find("xdr:from", NS)), cell(a.find("xdr:to", NS))
            n += 1
            out.append(line(s.get("name"), "\\" + str(n), "*", 201, "", range_text(r1, c1, r2, c2), "", 0))
        comments = [t for t in sheet_rels.values() if "comments" in posixpath.basename(t)]
        order = []
        if comments and comments[0] in z.namelist():
            order = [c.get("ref") for c in load(z, comments[0]).iter("{%s}comment" % SML)]
        for d in root.iter("{%s}legacyDrawing" % SML):
            n = vml_boxes(z, sheet_rels.get(d.get("{%s}id" % NS["r"])), s.get("name"), n, out, order)
    return out


# The comment boxes of a VML part: x:ClientData of ObjectType Note, anchored
# by x:Anchor (column, offset, row, offset of both corners).
# The engine lists them in the order of their comments.
def vml_boxes(z, part, sheet, n, out, order):
    import re
    text = z.read(part).decode("utf-8", "replace")

    def rank(shape):
        r = re.search(r"<x:Row>\s*(\d+)", shape)
        c = re.search(r"<x:Column>\s*(\d+)", shape)
        ref = range_text(int(r.group(1)), int(c.group(1)), int(r.group(1)), int(c.group(1))) if r and c else ""
        return order.index(ref) if ref in order else len(order)
    for shape in sorted(re.findall(r"<v:shape\b.*?</v:shape>", text, re.S), key=rank):
        if not re.search(r'ObjectType="Note"', shape):
            continue
        a = re.search(r"<x:Anchor>\s*([^<]*)</x:Anchor>", shape)
        v = [int(x) for x in a.group(1).replace(" ", "").split(",")] if a else None
        style = re.search(r"style=[\"']([^\"']*)", shape)
        hidden = bool(style and "visibility:hidden" in style.group(1).replace(" ", ""))
        n += 1
        out.append(line(sheet, "\\" + str(n), "*", 202, "", range_text(v[2], v[0], v[6], v[4]) if v else "",
                        "hidden" if hidden else "", 0))
    return n


for f in XLS:
    print("#file\t" + f)
    for l in xls_lines("tests/data/biff8/" + f):
        print(l)
for f in XLSX:
    print("#file\t" + f)
    for l in xlsx_lines("tests/data/" + (f if "/" in f else "xlsx/" + f)):
        print(l)
