#!/usr/bin/python3
"""Tab colours, background pictures and header/footer pictures of the corpus
workbooks as independent readers see them, for tests/workbook/SheetPropertiesTest.cpp.

    python3 expected_tabcolors.py > tabcolors.tsv      (from tests/data)

Open XML workbooks (xlsx/*.xlsx, *.xlsm) through openpyxl (Debian
python3-openpyxl): each sheet's sheet_properties.tabColor; the background is the
part a worksheet's <picture r:id> names, its kind told from its first bytes.
Binary workbooks (biff8/*.xls) through olefile (Debian python3-olefile) and a
walk of the records: each sheet's SHEETEXT (0x0862) colour as MS-XLS lays it out
(the palette index at 16; from a 40-byte record whose flags repeat that index,
the CFColor at 24: type 1 a palette index, 2 RGB, 3 a theme, with a tint of a
16-bit fraction of 32767) and its BITMAP (0x00E9) record, shown as PNG. The
header/footer pictures of a binary sheet come from its HFPicture (0x0866)
records: their OfficeArt data after the 14-byte header, the picture shapes whose
name (OPT 0x0380) is a place's (LH ... RF, then FIRST or EVEN), the last one of
a name winning, with the byte count of the blip their OPT 0x0104 names in the
store of the workbook's HFPicture group. (No corpus workbook has any, in either
format; the Open XML ones are checked against their VML in tests/app.)

Lines: the file alone, then per sheet
    file TAB sheet TAB tabcolor TAB kind (rgb, theme, indexed) TAB value TAB tint
    file TAB sheet TAB background TAB kind
    file TAB sheet TAB hfpicture TAB place (LH, CFFIRST ...) TAB byte count
The value is RRGGBB, the theme's number or the file's colour index; automatic
colours (palette index 64 and above) are no tab colour. A file either reader
cannot open is left out.
"""
import glob
import io
import os
import posixpath
import struct
import sys
import zipfile

import olefile
import openpyxl


def number(value):
    return '%.15g' % value


def image_kind(data):
    if data.startswith(b'\x89PNG'):
        return 'png'
    if data.startswith(b'\xff\xd8'):
        return 'jpeg'
    if data.startswith(b'GIF8'):
        return 'png'  # kept as PNG
    if data.startswith(b'BM'):
        return 'bmp'
    return None


def xlsx_backgrounds(path):
    """Sheet title -> kind of its background picture."""
    out = {}
    z = zipfile.ZipFile(path)
    names = set(z.namelist())
    # Worksheet parts in workbook order, through the workbook's relationships.
    import xml.etree.ElementTree as ET
    ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',
          'r': 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
          'p': 'http://schemas.openxmlformats.org/package/2006/relationships'}
    if b'http://purl.oclc.org/ooxml/spreadsheetml/main' in z.read('xl/workbook.xml'):
        ns.update(m='http://purl.oclc.org/ooxml/spreadsheetml/main',
                  r='http://purl.oclc.org/ooxml/officeDocument/relationships')
    rid = '{%s}id' % ns['r']

    def rels(part):
        folder, name = posixpath.split(part)
        rel = posixpath.join(folder, '_rels', name + '.rels')
        if rel not in names:
            return {}
        return {r.get('Id'): posixpath.normpath(posixpath.join(folder, r.get('Target')))
                for r in ET.fromstring(z.read(rel)).findall('p:Relationship', ns)
                if r.get('TargetMode') != 'External'}
    book = ET.fromstring(z.read('xl/workbook.xml'))
    book_rels = rels('xl/workbook.xml')
    for sheet in book.find('m:sheets', ns).findall('m:sheet', ns):
        part = book_rels.get(sheet.get(rid))
        if part not in names:
            continue
        root = ET.fromstring(z.read(part))
        picture = root.find('m:picture', ns)
        if picture is None:
            continue
        target = rels(part).get(picture.get(rid))
        kind = image_kind(z.read(target)) if target in names else None
        if kind:
            out[sheet.get('name')] = kind
    return out


def xlsx_lines(path, name):
    wb = openpyxl.load_workbook(path)
    backgrounds = xlsx_backgrounds(path)
    lines = []
    for ws in wb.worksheets + list(getattr(wb, 'chartsheets', [])):
        properties = getattr(ws, 'sheet_properties', None) or getattr(ws, 'sheetPr', None)
        color = properties.tabColor if properties is not None else None
        if color is not None and color.auto is not True:
            if color.type == 'rgb':
                lines.append([ws.title, 'tabcolor', 'rgb', str(color.rgb)[-6:].upper(), number(color.tint)])
            elif color.type == 'theme':
                lines.append([ws.title, 'tabcolor', 'theme', str(color.theme), number(color.tint)])
            elif color.type == 'indexed' and 8 <= color.indexed < 64:
                lines.append([ws.title, 'tabcolor', 'indexed', str(color.indexed), number(color.tint)])
        if ws.title in backgrounds:
            lines.append([ws.title, 'background', backgrounds[ws.title]])
    return lines


def records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from('<HH', data, pos)
        yield pos, rid, data[pos + 4:pos + 4 + size]
        pos += 4 + size


def escher(data, start=0, end=None):
    """(id, instance, body start, body end) of the records, depth first."""
    end = len(data) if end is None else end
    pos = start
    while pos + 8 <= end:
        pre, rid, size = struct.unpack_from('<HHI', data, pos)
        body, stop = pos + 8, min(pos + 8 + size, end)
        yield rid, pre >> 4, body, stop
        if pre & 0xF == 0xF:
            yield from escher(data, body, stop)
        pos = pos + 8 + size


def opt_properties(data, body, stop, count):
    """Simple values and complex data of an OPT record by property number."""
    values, complex_at = {}, body + 6 * count
    for i in range(count):
        if body + 6 * i + 6 > stop:
            break
        pid, value = struct.unpack_from('<HI', data, body + 6 * i)
        if pid & 0x8000:
            values[pid & 0x3FFF] = data[complex_at:complex_at + value]
            complex_at += value
        else:
            values[pid & 0x3FFF] = value
    return values


PLACES = [c + p for c in ('LH', 'CH', 'RH', 'LF', 'CF', 'RF') for p in ('', 'FIRST', 'EVEN')]


def hf_blip_sizes(group):
    """Byte counts of the pictures of the group's store entries, 1-based."""
    sizes = {}
    for rid, inst, body, stop in escher(group):
        if rid == 0xF007:
            size, = struct.unpack_from('<I', group, body + 20)
            blip = body + 36
            if blip + 8 <= stop:
                pre, bid, length = struct.unpack_from('<HHI', group, blip)
                kind = pre >> 4
                # The uid, a second uid for some kinds, then a tag byte (PNG,
                # JPEG, DIB) or a metafile header.
                skip = {0x6E0: 17, 0x6E1: 33, 0x46A: 17, 0x46B: 33, 0x7A8: 17, 0x7A9: 33}.get(kind, 0)
                sizes[len(sizes) + 1] = length - skip if skip else None
            else:
                sizes[len(sizes) + 1] = None
    return sizes


def hf_pictures(data, sizes):
    shapes = []
    for rid, inst, body, stop in escher(data):
        if rid == 0xF00B:
            props = opt_properties(data, body, stop, inst)
            name = props.get(0x0380)
            name = name.decode('utf-16-le').rstrip('\0').upper() if isinstance(name, bytes) else ''
            blip = props.get(0x0104)
            if name in PLACES and isinstance(blip, int) and sizes.get(blip):
                shapes.append((name, sizes[blip]))
    chosen = {}
    for name, size in shapes:
        chosen[name] = size
    return sorted(chosen.items(), key=lambda item: PLACES.index(item[0]))


def xls_lines(path, name):
    ole = olefile.OleFileIO(path)
    stream = ole.openstream('Workbook').read()
    sheets = {}
    for pos, rid, body in records(stream):
        if rid == 0x0085:  # BOUNDSHEET: position, options, name
            at, = struct.unpack_from('<I', body, 0)
            count, flags = body[6], body[7]
            text = body[8:8 + count * 2].decode('utf-16-le') if flags & 1 else body[8:8 + count].decode('latin-1')
            sheets[at] = text
        if rid == 0x000A:
            break
    lines = []
    current = None
    group = b''.join(body[14:] for pos, rid, body in records(stream) if rid == 0x0866 and len(body) > 12
                     and body[12] & 2)
    sizes = hf_blip_sizes(group)
    drawings = {}
    for pos, rid, body in records(stream):
        if rid == 0x0866 and current is not None and len(body) > 12 and body[12] & 3 != 2:
            drawings[current] = drawings.get(current, b'') + body[14:]
        if rid == 0x0809 and pos in sheets:  # a sheet's BOF; an embedded chart's keeps its sheet
            current = sheets[pos]
        elif rid == 0x0862 and current is not None and len(body) >= 18:
            index = struct.unpack_from('<H', body, 16)[0] & 0x7F
            line = None
            if len(body) >= 40 and (struct.unpack_from('<H', body, 20)[0] & 0x7F) == index:
                kind, tint = struct.unpack_from('<Hh', body, 24)
                tint = max(tint / 32767.0, -1.0)
                if kind == 1 and body[28] < 64:
                    line = ['indexed', str(body[28]), number(0)]
                elif kind == 2:
                    line = ['rgb', '%02X%02X%02X' % (body[28], body[29], body[30]), number(tint)]
                elif kind == 3:
                    line = ['theme', str(body[28]), number(tint)]
            elif index < 64:
                line = ['indexed', str(index), number(0)]
            if line:
                lines.append([current, 'tabcolor'] + line)
        elif rid == 0x00E9 and current is not None:
            lines.append([current, 'background', 'png'])
    for sheet, data in drawings.items():
        for place, size in hf_pictures(data, sizes):
            lines.append([sheet, 'hfpicture', place, str(size)])
    return lines


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)) + '/..')
    files = sorted(glob.glob('xlsx/*.xlsx') + glob.glob('xlsx/*.xlsm')) + sorted(glob.glob('biff8/*.xls'))
    for path in files:
        try:
            lines = (xls_lines if path.endswith('.xls') else xlsx_lines)(path, path)
        except Exception as e:  # a file the reader cannot open
            print('skipped %s: %s' % (path, e), file=sys.stderr)
            continue
        print(path)
        for line in lines:
            print('\t'.join([path] + line))


if __name__ == '__main__':
    main()
