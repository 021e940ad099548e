#!/usr/bin/python3
# The independent reading of the controls of a workbook, one line each:
# file, sheet, kind, name, anchor cells, linked cell, input range, stored
# state. .xlsx: the sheets' VML shapes joined with their control
# properties parts (zipfile + ElementTree). .xls: the OBJ records of each
# sheet (olefile), paired in order with the client anchors of the sheet's
# MSODRAWING stream.
import os, re, struct, sys, zipfile
import xml.etree.ElementTree as ET

KINDS = {7: 'button', 11: 'checkbox', 12: 'optionbutton', 14: 'label', 16: 'spinner', 17: 'scrollbar',
         18: 'listbox', 19: 'groupbox', 20: 'dropdown'}
VML = {'Button': 7, 'Checkbox': 11, 'Radio': 12, 'Label': 14, 'Spin': 16, 'Scroll': 17, 'List': 18, 'GBox': 19, 'Drop': 20}
CTRL = {'Button': 7, 'CheckBox': 11, 'Radio': 12, 'Label': 14, 'Spin': 16, 'Scroll': 17, 'List': 18, 'GBox': 19, 'Drop': 20}
X = '{urn:schemas-microsoft-com:office:excel}'
O = '{urn:schemas-microsoft-com:office:office}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id'

def col(n):
    s = ''
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s

def cells(c1, r1, c2, r2):
    return '%s%d:%s%d' % (col(c1), r1 + 1, col(c2), r2 + 1) if (c1, r1) != (c2, r2) else '%s%d' % (col(c1), r1 + 1)

def resolve(base, target):
    parts = base.split('/')[:-1] + target.split('/')
    out = []
    for p in parts:
        if p == '..':
            out.pop()
        elif p and p != '.':
            out.append(p)
    return '/'.join(out)

def rels_of(z, part):
    d, f = part.rsplit('/', 1)
    name = d + '/_rels/' + f + '.rels'
    if name not in z.namelist():
        return {}
    return {r.get('Id'): (r.get('Type'), resolve(part, r.get('Target'))) for r in ET.fromstring(z.read(name))}

def xlsx(path):
    z = zipfile.ZipFile(path)
    wb = ET.fromstring(z.read('xl/workbook.xml'))
    wbrels = rels_of(z, 'xl/workbook.xml')
    out = []
    for sh in wb.iter('{http://schemas.openxmlformats.org/spreadsheetml/2006/main}sheet'):
        part = wbrels[sh.get(R)][1]
        srels = rels_of(z, part)
        root = ET.fromstring(z.read(part))
        props = {}
        for c in root.iter():
            if c.tag.endswith('}control') or c.tag.endswith('}oleObject'):
                props[int(c.get('shapeId'))] = c
        for rid, (typ, target) in srels.items():
            if not typ.endswith('/vmlDrawing'):
                continue
            text = z.read(target).decode('utf-8', 'replace')
            text = re.sub(r'<br>', '<br/>', text)
            vml = ET.fromstring(text)
            for shape in vml.iter('{urn:schemas-microsoft-com:vml}shape'):
                cd = shape.find(X + 'ClientData')
                if cd is None or cd.get('ObjectType') == 'Note':
                    continue
                spid = shape.get(O + 'spid') or shape.get('id')
                sid = int(re.search(r's(\d+)$', spid).group(1))
                a = [int(v) for v in cd.find(X + 'Anchor').text.split(',')]
                anchor = cells(a[0], a[2], a[4], a[6])
                kind = KINDS.get(VML.get(cd.get('ObjectType'), -1), '')
                ctl = props.get(sid)
                name = ctl.get('name', '') if ctl is not None else ''
                link = (cd.findtext(X + 'FmlaLink') or '').strip()
                rng = (cd.findtext(X + 'FmlaRange') or '').strip()
                stored = ''
                if ctl is not None and ctl.tag.endswith('}oleObject'):
                    kind = 'ole'
                elif ctl is not None and ctl.get(R) in srels:
                    typ2, target2 = srels[ctl.get(R)]
                    if typ2.endswith('/ctrlProp'):
                        fp = ET.fromstring(z.read(target2))
                        kind = KINDS.get(CTRL.get(fp.get('objectType'), -1), kind)
                        link = fp.get('fmlaLink', link)
                        rng = fp.get('fmlaRange', rng)
                        if kind == 'checkbox':
                            stored = {'Checked': 'checked', 'Mixed': 'mixed'}.get(fp.get('checked'), 'unchecked')
                        elif kind == 'optionbutton':
                            stored = 'on' if fp.get('checked') == 'Checked' else 'off'
                        elif kind in ('listbox', 'dropdown'):
                            stored = fp.get('sel', '0')
                        elif kind in ('spinner', 'scrollbar'):
                            stored = fp.get('val', '0')
                    else:
                        kind = 'activex'
                if not kind:
                    continue
                out.append((sh.get('name'), kind, name, anchor, link, rng, stored))
    return out

def records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, ln = struct.unpack_from('<HH', data, pos)
        yield rid, data[pos + 4:pos + 4 + ln]
        pos += 4 + ln

def anchors(stream):
    found = []
    def walk(pos, end):
        while pos + 8 <= end:
            ver, rid, ln = struct.unpack_from('<HHI', stream, pos)
            if ver & 0xF == 0xF:
                walk(pos + 8, min(end, pos + 8 + ln))
            elif rid == 0xF010 and ln >= 18:
                _, c1, _, r1, _, c2, _, r2, _ = struct.unpack_from('<HHHHHHHHH', stream, pos + 8)
                found.append(('anchor', (c1, r1, c2, r2)))
            elif rid == 0xF011:
                found.append(('data', None))
            if ver & 0xF == 0xF:
                pos += 8 + ln
            else:
                pos += 8 + ln
    walk(0, len(stream))
    result, last = [], None
    for k, v in found:
        if k == 'anchor':
            last = v
        else:
            result.append(last)
    return result

# A picture OBJ that is an ActiveX control (picture option fCtl) or an
# embedded object (a picture formula, no camera picture); None otherwise.
def picture_kind(body):
    pos, pio, formula = 0, 0, 0
    while pos + 4 <= len(body):
        ft, cb = struct.unpack_from('<HH', body, pos)
        if ft == 0:
            break
        if ft == 0x08 and cb >= 2:
            pio = struct.unpack_from('<H', body, pos + 4)[0]
        if ft == 0x09 and pos + 6 <= len(body):
            formula = struct.unpack_from('<H', body, pos + 4)[0]
        pos += 4 + cb
    if pio & 0x0010:
        return 'activex'
    if formula and not pio & 0x0100:
        return 'ole'
    return None

def xls(path):
    import olefile
    ole = olefile.OleFileIO(path)
    data = ole.openstream('Workbook' if ole.exists('Workbook') else 'Book').read()
    names, out = [], []
    objs, drawing, depth = [], b'', 0
    for rid, body in records(data):
        if rid == 0x85:
            cch, flags = body[6], body[7]
            names.append(body[8:8 + cch * 2].decode('utf-16-le') if flags & 1 else body[8:8 + cch].decode('latin-1'))
        elif rid == 0x809:
            depth += 1
        elif rid == 0x0A:
            depth -= 1
        if rid == 0x809 and depth == 1:
            idx = getattr(xls, 'index', -1) + 1
            xls.index = idx
            objs, drawing = [], b''
        if depth == 1 and rid == 0xEC:
            drawing += body
        if depth == 1 and rid == 0x5D and len(body) >= 8:
            objs.append(body)
        if rid == 0x0A and depth == 0 and xls.index >= 1:
            anc = anchors(drawing)
            for i, body in enumerate(objs):
                ot = struct.unpack_from('<H', body, 4)[0]
                kind = KINDS.get(ot)
                if ot == 8:
                    kind = picture_kind(body)
                if not kind:
                    continue
                pos, lct = 0, None
                while pos + 4 <= len(body):
                    ft, cb = struct.unpack_from('<HH', body, pos)
                    if ft == 0x13:
                        fl = struct.unpack_from('<H', body, pos + 4)[0]
                        p = pos + 6 + fl
                        flags = struct.unpack_from('<H', body, p + 4)[0]
                        if flags & 1 and flags >> 8:
                            kind = 'autofilter' if flags >> 8 == 3 else 'dropdown'
                        break
                    if ft == 0:
                        break
                    pos += 4 + cb
                a = anc[i] if i < len(anc) and anc[i] else None
                out.append((names[xls.index - 1], kind, '', cells(*[a[0], a[1], a[2], a[3]]) if a else '', '', '', ''))
    xls.index = -1
    return out

xls.index = -1
for path in sys.argv[1:]:
    rows = xls(path) if path.endswith('.xls') else xlsx(path)
    for row in rows:
        print('\t'.join([os.path.basename(path)] + list(row)))
