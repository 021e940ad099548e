#!/usr/bin/python3
"""Expected window1, codepage and window lines of tools/wbdump, made without the
engine: the records of .xls files by a bare record walk over olefile 0.46
(Debian python3-olefile), the workbook and sheet views of packages from the XML
with Python's own zip and XML modules.

    cd tests/data && /usr/bin/python3 windows/windows_expected.py FILE... > windows/windows.tsv

A BIFF8 sheet's own records are those of its substream outside embedded
substreams (charts) and custom views (USERSVIEWBEGIN..USERSVIEWEND); a later
WINDOW2 or PANE replaces an earlier one. A sheet without WINDOW2, and a
workbook without WINDOW1, get the defaults the engine gives them. Encrypted
workbooks are left out (their record bodies are encrypted).
"""
import re, struct, sys, zipfile
import xml.etree.ElementTree as ET
import olefile

DEFAULT_WINDOW1 = (0, 0, 20985, 12615, 0x38, 0, 0, 1, 600)


def esc(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')


def window1_line(n, v):
    x, y, w, h, opt, act, first, sel, ratio = v
    return 'window1\t\t%d\t%d\t%d\t%d\t%d\t%04X\t%d\t%d\t%d\t%d' % (n, x, y, w or 1, h or 1, opt, act, first, sel, ratio)


def window_line(sheet, w2, scl, plv, pane):
    if w2 is None:
        w2 = struct.pack('<HHHHH', 0xB6, 0, 0, 64, 0) + bytes(8)
    opt, top, left, grid = struct.unpack_from('<HHHH', w2)
    grid = 'auto' if opt & 0x20 else str(grid & 0x7FFF)
    pbz, nz = struct.unpack_from('<HH', w2, 10) if len(w2) >= 18 else (0, 0)
    f = ['window', esc(sheet), '%04X' % opt, str(top), str(left), grid, str(pbz), str(nz)]
    f.append('%d/%d' % struct.unpack_from('<HH', scl) if scl is not None else '')
    if plv is not None:
        zoom = struct.unpack_from('<H', plv, 12)[0] if len(plv) >= 14 else 0
        flags = plv[14] if len(plv) > 14 else 0
        f.append('%d/%d' % (zoom, flags))
    else:
        f.append('')
    f.append(','.join(str(v) for v in struct.unpack_from('<HHHHH', pane)) if pane is not None else '')
    return '\t'.join(f)


def records(data, pos):
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        yield rid, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def sheet_records(data, pos):
    """The records of the sheet substream at pos: outside embedded substreams
    and custom views."""
    depth = 0
    inview = False
    for rid, body in records(data, pos):
        if rid == 0x809:
            depth += 1
            continue
        if rid == 0x0A:
            depth -= 1
            if depth == 0:
                break
            continue
        if depth != 1:
            continue
        if rid == 0x1AA:
            inview = True
        elif rid == 0x1AB:
            inview = False
        elif not inview:
            yield rid, body


def biff8_string(body, at):
    n, flags = body[at], body[at + 1]
    raw = body[at + 2:]
    return raw[:2 * n].decode('utf-16-le') if flags & 1 else raw[:n].decode('latin-1')


def xls_lines(path):
    ole = olefile.OleFileIO(path)
    data = ole.openstream('Workbook').read()
    out, windows, sheets = [], [], []
    codepage = country = None
    for rid, body in records(data, 0):
        if rid == 0x2F:
            return None
        if rid == 0x3D:
            windows.append(struct.unpack_from('<hhHHHHHHH', body))
        elif rid == 0x42:
            codepage = struct.unpack_from('<H', body)[0]
        elif rid == 0x8C:
            country = struct.unpack_from('<HH', body)
        elif rid == 0x85:
            sheets.append((struct.unpack_from('<I', body)[0], body[5], biff8_string(body, 6)))
        elif rid == 0x0A:
            break
    for n, v in enumerate(windows or [DEFAULT_WINDOW1], 1):
        out.append(window1_line(n, v))
    if codepage is not None or country is not None:
        out.append('codepage\t\t%s\t%s\t%s' % ('' if codepage is None else codepage,
                                               '' if country is None else country[0],
                                               '' if country is None else country[1]))
    for pos, kind, name in sheets:
        w2 = scl = plv = pane = None
        for rid, body in sheet_records(data, pos):
            if rid == 0x23E:
                w2 = body
            elif rid == 0xA0:
                scl = body
            elif rid == 0x88B:
                plv = body
            elif rid == 0x41:
                pane = body
        out.append(window_line(name, w2, scl, plv, pane))
    return out


def local(tag):
    return tag.rsplit('}', 1)[-1]


def flag(el, name, default):
    v = el.get(name)
    return default if v is None else v in ('1', 'true')


def cell(ref):
    m = re.match(r'\$?([A-Z]+)\$?(\d+)$', ref or '')
    if not m:
        return None
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1


def clamp(v):
    return max(0, min(0xFFFF, int(v)))


def package_parts(path):
    """The workbook part's XML root and, in order, each sheet's name and XML root."""
    z = zipfile.ZipFile(path)
    names = z.namelist()
    wbpath = next(n for n in names if re.match(r'xl/workbook\d*\.xml$', n))
    wb = ET.fromstring(z.read(wbpath))
    rels = ET.fromstring(z.read('xl/_rels/' + wbpath.split('/')[-1] + '.rels'))
    targets = {r.get('Id'): r.get('Target') for r in rels}
    sheets = []
    for sh in wb.iter():
        if local(sh.tag) != 'sheet':
            continue
        rid = next(v for k, v in sh.attrib.items() if local(k) == 'id')
        target = targets[rid]
        part = target.lstrip('/') if target.startswith('/') else 'xl/' + target
        sheets.append((sh.get('name'), ET.fromstring(z.read(part))))
    return wb, sheets


def xlsx_lines(path):
    wb, sheets = package_parts(path)
    out = []
    n = 0
    for el in wb.iter():
        if local(el.tag) != 'workbookView':
            continue
        opt = 0
        opt |= 0x02 if flag(el, 'minimized', False) else 0
        opt |= 0x08 if flag(el, 'showHorizontalScroll', True) else 0
        opt |= 0x10 if flag(el, 'showVerticalScroll', True) else 0
        opt |= 0x20 if flag(el, 'showSheetTabs', True) else 0
        opt |= 0x40 if not flag(el, 'autoFilterDateGrouping', True) else 0
        opt |= {'hidden': 0x01, 'veryHidden': 0x04}.get(el.get('visibility'), 0)
        word = lambda a, d: int(el.get(a, d)) & 0xFFFF
        x = struct.unpack('<h', struct.pack('<H', word('xWindow', 0)))[0]
        y = struct.unpack('<h', struct.pack('<H', word('yWindow', 0)))[0]
        n += 1
        out.append(window1_line(n, (x, y, word('windowWidth', 0), word('windowHeight', 0), opt,
                                    int(el.get('activeTab', 0)), int(el.get('firstSheet', 0)), 1,
                                    word('tabRatio', 600))))
    if n == 0:
        out.append(window1_line(1, DEFAULT_WINDOW1))
    for name, root in sheets:
        view = next((e for e in root.iter() if local(e.tag) == 'sheetView'), None)
        if view is None:
            out.append(window_line(name, None, None, None, None))
            continue
        opt = 0
        opt |= 0x0001 if flag(view, 'showFormulas', False) else 0
        opt |= 0x0002 if flag(view, 'showGridLines', True) else 0
        opt |= 0x0004 if flag(view, 'showRowColHeaders', True) else 0
        opt |= 0x0010 if flag(view, 'showZeros', True) else 0
        opt |= 0x0020 if flag(view, 'defaultGridColor', True) else 0
        opt |= 0x0040 if flag(view, 'rightToLeft', False) else 0
        opt |= 0x0080 if flag(view, 'showOutlineSymbols', True) else 0
        opt |= 0x0200 if flag(view, 'tabSelected', False) else 0
        opt |= 0x0800 if view.get('view') == 'pageBreakPreview' else 0
        top = cell(view.get('topLeftCell')) or (0, 0)
        pane = None
        for p in view:
            if local(p.tag) == 'pane':
                tl = cell(p.get('topLeftCell')) or (0, 0)
                active = {'bottomRight': 0, 'topRight': 1, 'bottomLeft': 2}.get(p.get('activePane'), 3)
                pane = struct.pack('<HHHHH', clamp(float(p.get('xSplit', 0))), clamp(float(p.get('ySplit', 0))),
                                   clamp(tl[0]), clamp(tl[1]), active)
                opt |= {'frozen': 0x0108, 'frozenSplit': 0x0008}.get(p.get('state'), 0)
        w2 = struct.pack('<HHHHHHHHH', opt, clamp(top[0]), clamp(top[1]), clamp(view.get('colorId', 64)), 0,
                         clamp(view.get('zoomScaleSheetLayoutView', 0)), clamp(view.get('zoomScaleNormal', 0)), 0, 0)
        plvflags = (1 if view.get('view') == 'pageLayout' else 0) | (2 if flag(view, 'showRuler', True) else 0) \
            | (4 if not flag(view, 'showWhiteSpace', True) else 0)
        plv = bytes(12) + struct.pack('<HBB', clamp(view.get('zoomScalePageLayoutView', 0)), plvflags, 0)
        scl = struct.pack('<HH', clamp(view.get('zoomScale')), 100) if view.get('zoomScale') is not None else None
        out.append(window_line(name, w2, scl, plv, pane))
    return out


def print_tables(paths, xls_lines, xlsx_lines):
    """A #file line and the lines of each file the walks read."""
    for path in paths:
        try:
            lines = xls_lines(path) if path.endswith('.xls') else xlsx_lines(path)
        except Exception as e:  # a file this walk cannot read is left out
            sys.stderr.write('%s: %s\n' % (path, e))
            continue
        if lines is None:
            continue
        print('#file\t' + path)
        for line in lines:
            print(line)


if __name__ == '__main__':
    print_tables(sys.argv[1:], xls_lines, xlsx_lines)
