#!/usr/bin/python3
"""The protection lines of tools/wbdump for .xlsx/.xlsm files, read straight
from the package's XML (workbook, then each sheet in workbook order):

    python3 protection_expected.py FILE.xlsx...

prints a '#file<TAB>xlsx/NAME<TAB>' line and the lines of each file that sets
any protection."""
import sys
import zipfile
import posixpath
import xml.etree.ElementTree as ET

# Any namespace: transitional and strict files name the same elements.
M = '{*}'


def each(root, name):
    return [e for e in root.iter() if e.tag.rsplit('}', 1)[-1] == name]

# Operation attributes in the dump's order, with the name the dump gives and
# the value the attribute has when the file leaves it out (true locks it).
OPS = [('formatCells', 'formatcells', True), ('formatColumns', 'formatcolumns', True),
       ('formatRows', 'formatrows', True), ('insertColumns', 'insertcolumns', True),
       ('insertRows', 'insertrows', True), ('insertHyperlinks', 'inserthyperlinks', True),
       ('deleteColumns', 'deletecolumns', True), ('deleteRows', 'deleterows', True),
       ('selectLockedCells', 'selectlocked', False), ('sort', 'sort', True),
       ('autoFilter', 'autofilter', True), ('pivotTables', 'pivottables', True),
       ('selectUnlockedCells', 'selectunlocked', False)]


def flag(e, name, default=False):
    v = e.get(name)
    return default if v is None else v in ('1', 'true')


def hexword(e, name):
    v = e.get(name)
    return int(v, 16) & 0xFFFF if v else 0


def hashline(e, prefix):
    def a(n):
        return e.get(prefix + n[0].upper() + n[1:] if prefix else n, '')
    if not a('hashValue'):
        return None
    return [a('algorithmName'), a('hashValue'), a('saltValue'), a('spinCount') or '0']


def main():
    for path in sys.argv[1:]:
        z = zipfile.ZipFile(path)
        book = ET.fromstring(z.read('xl/workbook.xml'))
        rels = ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))
        targets = {r.get('Id'): r.get('Target') for r in each(rels, 'Relationship')}
        out = []
        wp = book.find(M + 'workbookProtection')
        if wp is not None:
            window, structure = flag(wp, 'lockWindows'), flag(wp, 'lockStructure')
            h = hashline(wp, 'workbook')
            pw = hexword(wp, 'workbookPassword') != 0 or h is not None
            if window or structure:
                out.append(['protection', '', 'workbook', str(int(window)), str(int(structure)),
                            str(int(pw))])
            if flag(wp, 'lockRevision'):
                out.append(['protection', '', 'shared', '1', str(int(hexword(wp, 'revisionsPassword') != 0))])
            if h:
                out.append(['protection', '', 'workbookhash'] + h)
        for s in each(book, 'sheet'):
            name = s.get('name')
            target = targets[next(v for k, v in s.attrib.items() if k.endswith('}id'))]
            part = target.lstrip('/') if target.startswith('/') else posixpath.normpath('xl/' + target)
            sheet = ET.fromstring(z.read(part))
            sp = sheet.find(M + 'sheetProtection')
            if sp is None:
                continue
            h = hashline(sp, '')
            # A chart sheet names its contents lock "content".
            contents = flag(sp, 'sheet') or flag(sp, 'content')
            pw = hexword(sp, 'password') != 0 or h is not None
            if contents or pw:
                allowed = [d for a, d, default in OPS if not flag(sp, a, default)]
                out.append(['sheetprotection', name, str(int(contents)), str(int(flag(sp, 'objects'))),
                            str(int(flag(sp, 'scenarios'))), str(int(pw)), ','.join(allowed)])
            if h:
                out.append(['sheetpasswordhash', name] + h)
        if out:
            print('#file\txlsx/%s\t' % posixpath.basename(path))
            for line in out:
                print('\t'.join(line))


main()
