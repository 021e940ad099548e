#!/usr/bin/python3
"""Walks the Workbook stream of BIFF8 files with olefile and prints, per file
that has any, what the table-style, DXF and table records hold: the defaults
of TABLESTYLES, the TABLESTYLE names with their element count, the number of
DXF records of the globals and of FEAT11/FEAT12 and LIST12 records.
Usage: biff_table_records.py FILE... > biff-table-records.tsv (paths relative
to tests/data). Encrypted files are left out (their bodies are encrypted)."""
import struct
import sys

import olefile


def records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        yield rid, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def utf16(b):
    return b.decode("utf-16-le")


for path in sys.argv[1:]:
    ole = olefile.OleFileIO(path)
    if not ole.exists("Workbook"):
        continue
    data = ole.openstream("Workbook").read()
    if any(rid == 0x002F for rid, _ in records(data)):
        continue
    defaults, styles, dxfs, tables, lists = None, [], 0, 0, 0
    in_globals = True
    for rid, body in records(data):
        if rid == 0x000A and in_globals:
            in_globals = False
        elif rid == 0x088E:
            ct, cp = struct.unpack_from("<HH", body, 16)
            defaults = (utf16(body[20:20 + 2 * ct]), utf16(body[20 + 2 * ct:20 + 2 * ct + 2 * cp]))
        elif rid == 0x088F:
            flags, count, cch = struct.unpack_from("<HIH", body, 12)
            styles.append("%s:%d:%d" % (utf16(body[20:20 + 2 * cch]), flags & 6, count))
        elif rid == 0x088D and in_globals:
            dxfs += 1
        elif rid in (0x0872, 0x0878):
            tables += 1
        elif rid == 0x0877:
            lists += 1
    if defaults is None and not styles and not dxfs and not tables:
        continue
    print("\t".join([path, defaults[0] if defaults else "", defaults[1] if defaults else "",
                     ",".join(styles), str(dxfs), str(tables), str(lists)]))
