#!/usr/bin/python3
# Writes extlinks.tsv: the extlink, extname and extcell lines of every
# tests/data/biff8 workbook that links other books, from a bare walk of the
# workbook stream's globals (olefile for the compound file, the record
# layouts of SUPBOOK, EXTERNNAME, XCT and CRN as the BIFF8 format documents
# them); no engine code.
#   cd tests/data && /usr/bin/python3 extlinks/extlinks_expected.py > extlinks/extlinks.tsv
import glob, struct, sys
import olefile

def esc(t):
    return t.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')

def records(stream):
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from('<HH', stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        # CONTINUE parts join the record before them.
        while pos + 4 <= len(stream) and struct.unpack_from('<H', stream, pos)[0] == 0x3C:
            size = struct.unpack_from('<H', stream, pos + 2)[0]
            body += stream[pos + 4:pos + 4 + size]
            pos += 4 + size
        yield rid, body
        if rid == 0x0A:  # the globals end here
            return

def chars(b, at, count):
    flags = b[at]; at += 1
    runs = ext = 0
    if flags & 8: runs = struct.unpack_from('<H', b, at)[0]; at += 2
    if flags & 4: ext = struct.unpack_from('<I', b, at)[0]; at += 4
    if flags & 1:
        text = b[at:at + 2 * count].decode('utf-16-le'); at += 2 * count
    else:
        text = b[at:at + count].decode('latin-1'); at += count
    return text, at + 4 * runs + ext

def string16(b, at):
    return chars(b, at + 2, struct.unpack_from('<H', b, at)[0])

def decode_path(p):
    if not p or p[0] != '\x01':
        return p
    out, i = '', 1
    while i < len(p):
        c = p[i]
        if c == '\x01' and i + 1 < len(p):
            i += 1
            out += '\\\\' if p[i] == '@' else p[i] + ':\\'
        elif c in '\x02\x03':
            out += '\\'
        elif c == '\x04':
            out += '..\\'
        elif c == '\x05' and i + 1 < len(p):
            n = ord(p[i + 1]); out += p[i + 2:i + 2 + n]; i += 1 + n
        elif ord(c) >= 32:
            out += c
        i += 1
    return out

def col_name(c):
    s = ''
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s

ERRORS = {0: '#NULL!', 7: '#DIV/0!', 15: '#VALUE!', 23: '#REF!', 29: '#NAME?', 36: '#NUM!', 42: '#N/A'}

def number(v):
    text = '%.15g' % v
    return text

def links(path):
    ole = olefile.OleFileIO(path)
    name = [n for n in ('Workbook', 'Book') if ole.exists(n)]
    if not name:
        return []
    books, book, sheet = [], None, -1
    for rid, b in records(ole.openstream(name[0]).read()):
        if rid == 0x1AE:
            book, sheet = None, -1
            ctab, cch = struct.unpack_from('<HH', b, 0)
            if len(b) == 4 and cch in (0x0401, 0x3A01):
                continue
            target, at = chars(b, 4, cch)
            if target[:1] == '\x02':
                continue
            sheets = []
            for _ in range(ctab):
                s, at = string16(b, at)
                sheets.append(s)
            book = {'target': decode_path(target), 'sheets': sheets, 'names': [], 'cells': {}}
            books.append(book)
        elif rid == 0x23 and book is not None:
            n, _ = chars(b, 7, b[6])
            book['names'].append(n)
        elif rid == 0x59 and book is not None:
            sheet = struct.unpack_from('<H', b, 2)[0]
        elif rid == 0x5A and book is not None and 0 <= sheet < len(book['sheets']):
            last, first, row = b[0], b[1], struct.unpack_from('<H', b, 2)[0]
            at = 4
            for col in range(first, last + 1):
                kind = b[at]; at += 1
                if kind == 1:
                    value = ('n', number(struct.unpack_from('<d', b, at)[0])); at += 8
                elif kind == 2:
                    text, at = string16(b, at); value = ('s', text)
                elif kind == 4:
                    value = ('b', 'TRUE' if b[at] else 'FALSE'); at += 8
                elif kind == 16:
                    value = ('e', ERRORS.get(b[at], '?')); at += 8
                else:
                    value = None; at += 8
                if value:
                    book['cells'][(sheet, row, col)] = value
    return books

for path in sorted(glob.glob('biff8/*.xls')):
    try:
        books = links(path)
    except Exception:
        continue
    if not books:
        continue
    print('#file\t' + path)
    for i, b in enumerate(books, 1):
        print('extlink\t\t%d\t%s\t%s' % (i, esc(b['target'].replace('\x03', '|')), esc(','.join(b['sheets']))))
    for i, b in enumerate(books, 1):
        for n in b['names']:
            print('extname\t\t%d\t%s' % (i, esc(n)))
        for (s, r, c), (k, v) in sorted(b['cells'].items()):
            print('extcell\t\t%d\t%s\t%s%d\t%s\t%s' % (i, esc(b['sheets'][s]), col_name(c), r + 1, k, esc(v)))
