#!/usr/bin/python3
# Writes names.tsv: the defined names of every workbook of tests/data/biff8
# (xlrd 1.2.0, Debian python3-xlrd: the name, its scope and, for names that
# xlrd evaluates to a reference, the reference's text; "?" where xlrd gives
# none) and of tests/data/xlsx (the definedName elements of the workbook
# part as the file writes them, read with Python's own XML parser).
#   cd tests/data && /usr/bin/python3 wbdump/names_expected.py > wbdump/names.tsv
import glob, os, re, sys, zipfile
import xml.etree.ElementTree as ET
import xlrd

def esc(t):
    return t.replace('\\', '\\\\').replace('\t', '\\t').replace('\r', '\\r').replace('\n', '\\n')

# xlrd spells whole columns and rows as areas; the application shows
# $A:$B and $1:$2.
def whole_lines(text):
    text = re.sub(r'\$([A-Z]+)\$1:\$([A-Z]+)\$65536\b', r'$\1:$\2', text)
    return re.sub(r'\$A\$(\d+):\$IV\$(\d+)\b', r'$\1:$\2', text)

def xls(path):
    try:
        book = xlrd.open_workbook(path, logfile=open(os.devnull, 'w'))
    except Exception:
        return None
    names = book._sheet_names if hasattr(book, '_sheet_names') else book.sheet_names()
    lines = []
    for n in book.name_obj_list:
        scope = names[n.scope] if 0 <= n.scope < len(names) else ''
        text = '?'
        r = n.result
        if r is not None and r.kind == -1 and r.text and 'deleted sheet' not in r.text \
                and '<<external>>' not in r.text and 'macro sheet' not in r.text:
            text = whole_lines(r.text)
        lines.append((scope, n.name, text))
    return lines

def xlsx(path):
    z = zipfile.ZipFile(path)
    wbname = [i for i in z.namelist() if i.lower().endswith('workbook.xml')][0]
    root = ET.fromstring(z.read(wbname))
    ns = root.tag[:root.tag.index('}') + 1] if root.tag.startswith('{') else ''
    sheets = [s.get('name') for s in root.iter(ns + 'sheet')]
    lines = []
    for d in root.iter(ns + 'definedName'):
        local = d.get('localSheetId')
        scope = sheets[int(local)] if local is not None and 0 <= int(local) < len(sheets) else ''
        name = d.get('name')
        if name.startswith('_xlnm.'):
            name = name[6:]
        lines.append((scope, name, d.text or ''))
    return lines

for path in sorted(glob.glob('biff8/*.xls')) + sorted(glob.glob('xlsx/*.xls[xm]')):
    lines = xls(path) if path.endswith('.xls') else xlsx(path)
    if lines is None:
        continue
    print('#file\t' + path)
    for scope, name, text in lines:
        print('name\t%s\t%s\t%s' % (esc(scope), esc(name), esc(text)))
