#!/usr/bin/env python3
# customview lines of the .xls files given, read straight from the Workbook
# stream: a bare compound-file walk (regular FAT only, first 109 FAT sectors)
# and a BIFF record walk, sheet by sheet. Usage: customviews_expected.py rel...
import struct, sys, uuid

def stream(path, name):
    d = open(path, 'rb').read()
    ss = 1 << struct.unpack_from('<H', d, 30)[0]
    nfat, dirstart = struct.unpack_from('<I', d, 44)[0], struct.unpack_from('<I', d, 48)[0]
    difat = struct.unpack_from('<109I', d, 76)[:nfat]
    sec = lambda n: d[512 + n * ss: 512 + (n + 1) * ss]
    fat = []
    for s in difat:
        fat += struct.unpack('<%dI' % (ss // 4), sec(s))
    def chain(n):
        out = b''
        while n < 0xFFFFFFFA:
            out += sec(n); n = fat[n]
        return out
    dirs = chain(dirstart)
    for i in range(0, len(dirs), 128):
        e = dirs[i:i + 128]
        nl = struct.unpack_from('<H', e, 64)[0]
        if e[:nl - 2].decode('utf-16-le') == name:
            start, size = struct.unpack_from('<II', e, 116)
            return chain(start)[:size]

def lines(path):
    data = stream(path, 'Workbook') or stream(path, 'Book')
    names, views, at, sheet, view = [], [], 0, -1, None
    while at + 4 <= len(data):
        rid, ln = struct.unpack_from('<HH', data, at)
        body = data[at + 4: at + 4 + ln]
        at += 4 + ln
        if rid == 0x0085:  # BOUNDSHEET
            n, flags = body[6], body[7]
            names.append(body[8:8 + n * 2].decode('utf-16-le') if flags & 1 else body[8:8 + n].decode('latin-1'))
        elif rid == 0x0809 and struct.unpack_from('<H', body, 2)[0] == 0x10:
            sheet += 1
        elif rid == 0x01AA:
            view = [str(uuid.UUID(bytes_le=body[:16])).upper(), 0, False, 0]
        elif rid == 0x01AB:
            views.append((names[sheet], view)); view = None
        elif view is not None:
            if rid in (0x9D, 0x9E):  # AUTOFILTERINFO, AUTOFILTER
                view[3] += rid == 0x9E
            else:
                view[1] += 1; view[2] = view[2] or rid in (0xA1, 0x4D)
    for name, (guid, count, printing, filters) in views:
        print('customview\t%s\t{%s}\t%d\t%d\t%d' % (name, guid, count, printing, filters))

for rel in sys.argv[1:]:
    print('#file\t' + rel)
    lines('tests/data/' + rel)
