#!/usr/bin/python3
"""Expected selection lines of tools/wbdump, made without the engine: the
SELECTION records of .xls files by a bare record walk over olefile (Debian
python3-olefile), the sheetView/selection elements of packages from the XML
with Python's own zip and XML modules.

    cd tests/data && /usr/bin/python3 selection/selection_expected.py FILE... > selection/selection.tsv

A BIFF8 sheet's own records are those of its substream outside embedded
substreams (charts) and custom views (USERSVIEWBEGIN..USERSVIEWEND). The
SELECTION records of one pane join: the ranges add up, the active cell is
the last record's. A package's selection elements replace, per pane, what
an earlier one gave; one without sqref selects its active cell. Panes above
3 are left out. Encrypted workbooks are left out (their bodies are encrypted).
"""
import os, re, struct, sys
import olefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'windows'))
from windows_expected import biff8_string, local, package_parts, print_tables, records, sheet_records  # noqa: E402


def esc(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')


def colname(c):
    s = ''
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def a1(r, c):
    return '%s%d' % (colname(c), r + 1)


def range_text(top, left, bottom, right):
    t = a1(top, left)
    return t if (top, left) == (bottom, right) else t + ':' + a1(bottom, right)


def lines_of(sheet, panes):
    out = []
    for p in sorted(panes):
        active, index, ranges = panes[p]
        out.append('\t'.join(['selection', esc(sheet), str(p), a1(*active), str(index),
                              ' '.join(range_text(*r) for r in ranges)]))
    return out


def xls_lines(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream('Workbook').read()
    sheets = []
    for rid, body in records(data, 0):
        if rid == 0x2F:
            return None
        if rid == 0x85:
            sheets.append((struct.unpack_from('<I', body)[0], biff8_string(body, 6)))
        elif rid == 0x0A:
            break
    out = []
    for pos, name in sheets:
        panes = {}
        for rid, body in sheet_records(data, pos):
            if rid != 0x1D:
                continue
            pane, row, col, index, count = struct.unpack_from('<BHHHH', body)
            if pane > 3:
                continue
            ranges = panes.get(pane, (None, 0, []))[2]
            for i in range(count):
                top, bottom, left, right = struct.unpack_from('<HHBB', body, 9 + 6 * i)
                ranges.append((top, left, bottom, right))
            panes[pane] = ((row, col), index, ranges)
        out += lines_of(name, panes)
    return out


def cell(ref):
    m = re.match(r'\$?([A-Za-z]+)\$?(\d+)$', ref or '')
    if not m:
        return None
    col = 0
    for ch in m.group(1).upper():
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1


def area(text):
    parts = text.split(':')
    first = cell(parts[0])
    last = cell(parts[-1]) if len(parts) == 2 else first
    if first is None or last is None or len(parts) > 2:
        return None
    return (min(first[0], last[0]), min(first[1], last[1]), max(first[0], last[0]), max(first[1], last[1]))


PANES = {'bottomRight': 0, 'topRight': 1, 'bottomLeft': 2}


def xlsx_lines(path):
    out = []
    for name, root in package_parts(path)[1]:
        panes = {}
        for view in root.iter():
            if local(view.tag) != 'sheetView':
                continue
            for sel in view:
                if local(sel.tag) != 'selection':
                    continue
                active = cell(sel.get('activeCell')) or (0, 0)
                ranges = [r for r in (area(t) for t in (sel.get('sqref') or '').split()) if r]
                if not ranges:
                    ranges = [(active[0], active[1], active[0], active[1])]
                panes[PANES.get(sel.get('pane'), 3)] = (active, int(sel.get('activeCellId', 0)), ranges)
        out += lines_of(name, panes)
    return out


print_tables(sys.argv[1:], xls_lines, xlsx_lines)
