#!/usr/bin/env python3
"""Writes the `cf` lines of tools/wbdump for an .xlsx package, read from the
sheet XML itself (zipfile + ElementTree), independently of the engine:

    cf<TAB>sheet<TAB>ranges<TAB>kind<TAB>formulas<TAB>dxf

Main conditionalFormatting rules first; then the Excel 2010 extension rules
(x14), merged by id into the main rule of the same type (data bars take the
extension's thresholds, icon sets its icon set), the others added as new
formats. The formulas of colour scales, data bars and icon sets are their
thresholds (type or type=value, ';'-separated); a text rule of the main part
shows its text as a quoted string. dxf lists the parts the differential
format gives (font, numFmt, fill, alignment, border, protection).

For .xls files: convert them first with
    soffice --headless --convert-to xlsx FILE.xls
and run this script on the result (see README.md for the differences).

usage: expected_cf.py FILE.xlsx > FILE.cf.txt
"""
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

CF_EXT = "{78C0D931-6437-407d-A8EE-F0AAD7539E65}"
BAR_EXT = "{B025F937-C7B1-47D3-B67F-A62EFF666E3E}"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PARTS = ["font", "numFmt", "fill", "alignment", "border", "protection"]


def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(elem, name):
    return [c for c in elem if local(c.tag) == name]


def child(elem, name):
    found = children(elem, name)
    return found[0] if found else None


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def col_letters(col):
    s = ""
    while col > 0:
        col, r = divmod(col - 1, 26)
        s = chr(65 + r) + s
    return s


def norm_range(text):
    # "$A$1:B2" -> "A1:B2"; a one-cell range as the cell.
    text = text.replace("$", "")
    parts = text.split(":")
    if len(parts) == 2 and parts[0] == parts[1]:
        return parts[0]
    return text


def resolve(base, target):
    if target.startswith("/"):
        return target[1:]
    return posixpath.normpath(posixpath.join(posixpath.dirname(base), target))


def rels_of(z, part):
    name = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    if name not in z.namelist():
        return {}
    root = ET.fromstring(z.read(name))
    return {r.get("Id"): (r.get("Type"), r.get("Target")) for r in root}


def cfvo_text(cfvo, ext):
    kind = cfvo.get("type")
    if ext:
        f = child(cfvo, "f")
        val = f.text if f is not None and f.text else ""
    else:
        val = cfvo.get("val") or ""
    return kind + ("=" + val if val else "")


class Rule:
    def __init__(self, elem, ext, dxfs):
        self.type = elem.get("type")
        self.id = elem.get("id") or ""
        self.dxf = int(elem.get("dxfId")) if elem.get("dxfId") is not None else -1
        self.formulas = []
        self.values = None
        self.icon = None
        self.kind = self.type
        self.inline_dxf = None
        t = self.type
        fs = [c.text or "" for c in elem if local(c.tag) in ("f", "formula")]
        if t in ("expression", "cellIs"):
            self.formulas = fs[:2]
            if ext and child(elem, "dxf") is not None:
                self.inline_dxf = child(elem, "dxf")
            if t == "cellIs":
                self.kind = "cellIs:" + (elem.get("operator") or "")
        elif t in ("containsText", "notContainsText", "beginsWith", "endsWith"):
            self.formulas = [fs[1]] if ext and len(fs) > 1 else ([] if ext else [quoted(elem.get("text") or "")])
            if ext and child(elem, "dxf") is not None:
                self.inline_dxf = child(elem, "dxf")
        elif t == "colorScale":
            cs = child(elem, "colorScale")
            self.values = [cfvo_text(v, ext) for v in children(cs, "cfvo")] if cs is not None else []
        elif t == "dataBar":
            db = child(elem, "dataBar")
            self.values = [cfvo_text(v, ext) for v in children(db, "cfvo")] if db is not None else []
            if not ext:
                self.id = ""
                lst = child(elem, "extLst")
                if lst is not None:
                    for e in children(lst, "ext"):
                        self.id = ""
                        if e.get("uri") == BAR_EXT:
                            i = child(e, "id")
                            self.id = i.text if i is not None and i.text else ""
        elif t == "iconSet":
            ic = child(elem, "iconSet")
            if ic is not None:
                self.icon = ic.get("iconSet") or "3TrafficLights1"
                self.values = [cfvo_text(v, ext) for v in children(ic, "cfvo")]
        elif t == "top10":
            rank = elem.get("rank") or "0"
            self.kind = "top10:" + ("bottom" if elem.get("bottom") in ("1", "true") else "top") + rank + (
                "%" if elem.get("percent") in ("1", "true") else "")
        elif t == "timePeriod":
            self.kind = "timePeriod:" + (elem.get("timePeriod") or "")
        elif t == "aboveAverage":
            below = elem.get("aboveAverage") in ("0", "false")
            self.kind = "aboveAverage:" + ("below" if below else "above")
            if elem.get("equalAverage") in ("1", "true"):
                self.kind += ",equal"
            if elem.get("stdDev") not in (None, "0"):
                self.kind += ",stdDev=" + elem.get("stdDev")

    def kind_text(self):
        if self.type == "iconSet" and self.icon is not None:
            return "iconSet:" + self.icon
        return self.kind

    def formulas_text(self):
        if self.values is not None:
            return ";".join(self.values)
        return ";".join(f for f in self.formulas if f)


def dxf_text(dxf):
    if dxf is None:
        return "-"
    names = [local(c.tag) for c in dxf]
    parts = [p for p in PARTS if p in names]
    return "+".join(parts) if parts else "none"


def dump(path):
    out = []
    with zipfile.ZipFile(path) as z:
        wb_part = "xl/workbook.xml"
        for name in z.namelist():
            if name.lower() == "_rels/.rels":
                root = ET.fromstring(z.read(name))
                for r in root:
                    if r.get("Type", "").endswith("/officeDocument"):
                        wb_part = resolve("", r.get("Target"))
        wb_rels = rels_of(z, wb_part)
        wb = ET.fromstring(z.read(wb_part))
        dxfs = []
        for rid, (typ, target) in wb_rels.items():
            if typ.endswith("/styles"):
                st = ET.fromstring(z.read(resolve(wb_part, target)))
                d = child(st, "dxfs")
                dxfs = children(d, "dxf") if d is not None else []
        sheets = child(wb, "sheets")
        for sh in children(sheets, "sheet"):
            name = sh.get("name")
            rid = sh.get("{%s}id" % REL_NS) or sh.get("{http://purl.oclc.org/ooxml/officeDocument/relationships}id")
            typ, target = wb_rels[rid]
            root = ET.fromstring(z.read(resolve(wb_part, target)))
            formats = []  # [ranges, rules]
            ids = {}
            for cf in children(root, "conditionalFormatting"):
                ranges = [norm_range(r) for r in (cf.get("sqref") or "").split()]
                rules = [Rule(r, False, dxfs) for r in children(cf, "cfRule")]
                if rules:
                    formats.append([ranges, rules])
                    for r in rules:
                        if r.id:
                            ids[r.id.upper()] = r
            lst = child(root, "extLst")
            for e in (children(lst, "ext") if lst is not None else []):
                if e.get("uri") != CF_EXT:
                    continue
                for cfs in children(e, "conditionalFormattings"):
                    for cf in children(cfs, "conditionalFormatting"):
                        sq = child(cf, "sqref")
                        ranges = [norm_range(r) for r in (sq.text or "").split()] if sq is not None else []
                        kept = []
                        for r in [Rule(x, True, dxfs) for x in children(cf, "cfRule")]:
                            main = ids.get(r.id.upper()) if r.id else None
                            if main is None:
                                kept.append(r)
                            elif main.type == r.type == "dataBar" and r.values:
                                main.values = r.values
                            elif main.type == r.type == "iconSet" and r.icon is not None:
                                main.icon = r.icon
                        if kept:
                            formats.append([ranges, kept])
                ids = {}
            for ranges, rules in formats:
                for r in rules:
                    if r.inline_dxf is not None:
                        d = dxf_text(r.inline_dxf)
                    else:
                        d = dxf_text(dxfs[r.dxf]) if 0 <= r.dxf < len(dxfs) else "-"
                    out.append("\t".join(["cf", escape(name), " ".join(ranges), escape(r.kind_text()),
                                          escape(r.formulas_text()), d]))
    return out


if __name__ == "__main__":
    for line in dump(sys.argv[1]):
        print(line)
