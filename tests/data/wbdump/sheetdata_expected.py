#!/usr/bin/env python3
# sort, filter, scenarios, querytable and consolidation lines of the .xls
# files given, read straight from the Workbook stream with olefile and a BIFF
# record walk, sheet by sheet; connection lines of the .xlsx/.xlsm files
# given, read from xl/connections.xml with ElementTree.
# Usage: /usr/bin/python3 sheetdata_expected.py rel...
import struct, sys, zipfile
import xml.etree.ElementTree as ET
import olefile

def esc(text):
    return str(text).replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')

QUERY_TABLE = {0x00CD, 0x00DC, 0x01AD, 0x080A, 0x0864, 0x0895} | set(range(0x0802, 0x0808))

def xls_lines(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream('Workbook').read()
    names, at, sheets, cur, in_view, prev = [], 0, [], None, False, 0
    while at + 4 <= len(data):
        rid, ln = struct.unpack_from('<HH', data, at)
        body = data[at + 4: at + 4 + ln]
        at += 4 + ln
        if rid == 0x0085:
            n, flags = body[6], body[7]
            names.append(body[8:8 + n * 2].decode('utf-16-le') if flags & 1 else body[8:8 + n].decode('latin-1'))
        elif rid == 0x0809:
            kind = struct.unpack_from('<H', body, 2)[0]
            if kind != 5 and cur is None:
                cur = {'name': names[len(sheets)], 'sort': None, 'fm': 0, 'dd': -1, 'af': 0, 'obj': 0,
                       'scen': None, 'scenrecs': 0, 'qsi': 0, 'qrecs': 0, 'dcon': None}
                depth = 1
            elif cur is not None:
                depth += 1
        elif rid == 0x000A and cur is not None:
            depth -= 1
            if depth == 0:
                sheets.append(cur); cur = None
        elif cur is not None and depth == 1:
            if rid == 0x01AA: in_view = True
            elif rid == 0x01AB: in_view = False
            elif rid in QUERY_TABLE and (rid == 0x01AD or (prev in QUERY_TABLE and cur['qrecs'] and not (rid == 0x0895 and prev == 0x0090))):
                cur['qrecs'] += 1; cur['qsi'] += rid == 0x01AD
            elif rid == 0x0090:
                flags = struct.unpack_from('<H', body, 0)[0]
                cur['sort'] = (flags & 1, (flags >> 4) & 1, sum(1 for b in body[2:5] if b),
                               ','.join(str(k) for k in (1, 2, 3) if flags & (1 << k)))
            elif rid == 0x009B: cur['fm'] = 1
            elif rid == 0x0874: cur['obj'] = 1
            elif rid == 0x009D and not in_view: cur['dd'] = struct.unpack_from('<H', body, 0)[0]
            elif rid == 0x009E and not in_view: cur['af'] += 1
            elif rid == 0x087E and struct.unpack_from('<I', body, 40)[0] != 0xFFFFFFFF: cur['af'] += 1
            elif rid == 0x00AE: cur['scen'] = struct.unpack_from('<HHH', body, 0)
            elif rid == 0x00AF: cur['scenrecs'] += 1
            elif rid == 0x0050: cur['dcon'] = 0
            elif rid in (0x0051, 0x0052, 0x01B5) and cur['dcon'] is not None: cur['dcon'] += 1
        if cur is not None or rid != 0x000A:
            prev = rid
    for s in sheets:
        n = esc(s['name'])
        if s['sort']:
            print('sort\t%s\t%d\t%d\t%d\t%s' % ((n,) + s['sort']))
        if s['fm'] or s['obj'] or s['dd'] >= 0 or s['af']:
            print('filter\t%s\t%d\t%d\t%d\t%d' % (n, s['fm'], s['dd'], s['af'], s['obj']))
        if s['scen'] or s['scenrecs']:
            print('scenarios\t%s\t%d\t%d\t%d\t%d' % ((n,) + (s['scen'] or (0, 0, 0)) + (s['scenrecs'],)))
        if s['qrecs']:
            print('querytable\t%s\t%d\t%d' % (n, s['qsi'], s['qrecs']))
        if s['dcon'] is not None:
            print('consolidation\t%s\t%d' % (n, s['dcon']))

def xlsx_lines(path):
    z = zipfile.ZipFile(path)
    if 'xl/connections.xml' not in z.namelist():
        return
    ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
    for c in ET.fromstring(z.read('xl/connections.xml')).findall(ns + 'connection'):
        parts = [p for p, tag in (('db', 'dbPr'), ('olap', 'olapPr'), ('web', 'webPr'), ('text', 'textPr'),
                                  ('parameters', 'parameters')) if c.find(ns + tag) is not None]
        db, web, text = c.find(ns + 'dbPr'), c.find(ns + 'webPr'), c.find(ns + 'textPr')
        refresh = c.get('refreshOnLoad', '0') in ('1', 'true')
        fields = [c.get('id', '0'), c.get('name', ''), c.get('type', '0'), c.get('description', ''), '+'.join(parts),
                  db.get('connection', '') if db is not None else '', db.get('command', '') if db is not None else '',
                  web.get('url', '') if web is not None else '', text.get('sourceFile', '') if text is not None else '',
                  '1' if refresh else '0']
        print('connection\t\t' + '\t'.join(esc(f) for f in fields))

for rel in sys.argv[1:]:
    print('#file\t' + rel)
    (xlsx_lines if rel.endswith(('.xlsx', '.xlsm')) else xls_lines)('tests/data/' + rel)
