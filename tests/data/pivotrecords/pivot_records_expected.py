#!/usr/bin/python3
"""The pivotrecords lines of tools/wbdump for the BIFF8 workbooks that hold
pivot-table, query-table or pivot-chart records, from a bare record walk over
python3-olefile (no engine code).

Run in tests/data:  pivotrecords/pivot_records_expected.py biff8/*.xls > pivotrecords/pivotrecords.tsv

Only files with at least one such record anywhere in their Workbook stream are
listed (a file whose records all sit in embedded chart substreams is listed
with no lines: those substreams are kept whole with the drawing). Where each
record goes, as the format's record groups have it:
- in the globals: every pivot-cache and pivot-view record, DCONREF, DCONNAME
  and DCONBIN: `pivotcache`;
- in a sheet: SXVIEW and the pivot-view records: `pivot`; QSI starts a query
  table (`querytable`); SXSTRING, PARAMQRY, SXADDL, SXADDL12, 0x0802..0x0807
  and OLEDBCONN join it while each follows a query-table record and the chain
  since the QSI has not been broken, else they break it and go to `pivot`;
  SORTDATA of kind 3 joins the query tables;
- a chart sheet keeps the last CHARTFRTINFO, SXVIEWLINK, PIVOTCHARTBITS and
  SBASEREF (`pivotchart`, in that order); in a worksheet the last three are
  `pivot` records.
The size is the body plus the bodies of the CONTINUE records after it.
"""
import struct
import sys

import olefile

CACHE = {0x00CD, 0x00D0, 0x00D1, 0x00D2, 0x00D5, 0x00DC, 0x00E3, 0x0864, 0x0881}
VIEW = ({0x00B1, 0x00B2, 0x00B4, 0x00B5, 0x00B6, 0x00C5, 0x00F0, 0x00F1, 0x00F2, 0x00F4, 0x00F5, 0x00F7, 0x00FB,
         0x0100, 0x080A} | set(range(0x0802, 0x0808)) | set(range(0x080C, 0x0811)))
CHAIN = {0x00CD, 0x00DC, 0x0864, 0x0881, 0x080A} | set(range(0x0802, 0x0808))
QUERY = {0x00CD, 0x00DC, 0x01AD, 0x080A, 0x0864, 0x0895} | set(range(0x0802, 0x0808))
CONTINUES = {0x003C, 0x043C, 0x0812, 0x0875, 0x087F, 0x089F}
CHART_SLOTS = [0x0850, 0x0858, 0x0859, 0x1048]
INTERESTING = CACHE | VIEW | {0x00B0, 0x01AD, 0x0895, 0x0051, 0x0052, 0x01B5} | set(CHART_SLOTS)


def records(data):
    """(offset, id, body) with the CONTINUE bodies joined to their record."""
    out = []
    p = 0
    while p + 4 <= len(data):
        rid, length = struct.unpack_from('<HH', data, p)
        body = data[p + 4:p + 4 + length]
        if rid in CONTINUES and out:
            out[-1][2] += body
        else:
            out.append([p, rid, bytearray(body)])
        p += 4 + length
    return out


def sheet_names(recs):
    names = {}
    for _, rid, body in recs:
        if rid == 0x0085:
            pos = struct.unpack_from('<I', body, 0)[0]
            count, flags = body[6], body[7]
            raw = bytes(body[8:8 + count * (2 if flags & 1 else 1)])
            names[pos] = raw.decode('utf-16-le' if flags & 1 else 'latin-1')
        if rid == 0x000A:
            break
    return names


def escape(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')


def walk(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream('Workbook').read()
    recs = records(data)
    if not any(rid in INTERESTING for _, rid, _ in recs):
        return None
    names = sheet_names(recs)
    lines = []
    sheets = []
    i = 0
    depth = 0
    section = None
    while i < len(recs):
        offset, rid, body = recs[i]
        i += 1
        if rid == 0x0809:
            depth += 1
            if depth == 1:
                kind = struct.unpack_from('<H', body, 2)[0]
                section = {'kind': kind, 'name': names.get(offset, ''), 'prev': 0, 'chain': False,
                           'lines': [], 'slots': {}}
            continue
        if rid == 0x000A:
            depth -= 1
            if depth == 0 and section is not None:
                if section['kind'] == 0x0005:
                    lines += section['lines']
                else:
                    sheets.append(section)
                section = None
            continue
        if depth != 1 or section is None:
            continue
        size = len(body)
        prev = section['prev']
        section['prev'] = rid
        if section['kind'] == 0x0005:
            if rid in CACHE | VIEW | {0x0051, 0x0052, 0x01B5}:
                section['lines'].append(('', 'pivotcache', rid, size))
            continue
        if section['kind'] not in (0x0010, 0x0020, 0x0040):
            continue
        name = section['name']
        if rid == 0x01AD:
            section['chain'] = True
            section['lines'].append((name, 'querytable', rid, size))
        elif rid in CHAIN:
            if section['chain'] and rid in QUERY and prev in QUERY:
                section['lines'].append((name, 'querytable', rid, size))
            else:
                section['chain'] = False
                section['lines'].append((name, 'pivot', rid, size))
        elif rid == 0x0895:
            if len(body) >= 14 and (struct.unpack_from('<H', body, 12)[0] >> 3) & 7 == 3:
                section['lines'].append((name, 'querytable', rid, size))
        elif rid in CHART_SLOTS:
            if section['kind'] == 0x0020:
                section['slots'][rid] = size
            elif rid != 0x0850:
                section['lines'].append((name, 'pivot', rid, size))
        elif rid == 0x00B0 or rid in VIEW or rid in CACHE:
            section['lines'].append((name, 'pivot', rid, size))
    for s in sheets:
        pivots = [l for l in s['lines'] if l[1] == 'pivot']
        queries = [l for l in s['lines'] if l[1] == 'querytable']
        slots = [(s['name'], 'pivotchart', rid, s['slots'][rid]) for rid in CHART_SLOTS if rid in s['slots']]
        lines += pivots + queries + slots
    return lines


def main():
    for path in sys.argv[1:]:
        try:
            lines = walk(path)
        except OSError:
            continue
        if lines is None:
            continue
        print('#file\t' + path)
        for sheet, kind, rid, size in lines:
            print('\t'.join(['pivotrecords', escape(sheet), kind, '%04X' % rid, str(size)]))


if __name__ == '__main__':
    main()
