#!/usr/bin/python3
# Writes names.tsv: the defined names of every workbook of tests/data/biff8
# (xlrd 1.2.0, Debian python3-xlrd: the name, its scope and, for names that
# xlrd evaluates to a reference, the reference's text; "?" where xlrd gives
# none) and of tests/data/xlsx (the definedName elements of the workbook
# part as the file writes them, read with Python's own XML parser); the
# BIFF5/7 workbooks of tests/data/biff5 through xlrd as well, the BIFF3/4
# workbooks of tests/data/biff2-4 (xlrd reads none of their names) from the
# definedName elements of LibreOffice's .xlsx conversion (soffice --headless
# --convert-to xlsx), scope and text as LibreOffice writes them.
#   cd tests/data && /usr/bin/python3 wbdump/names_expected.py > wbdump/names.tsv
import glob, os, re, subprocess, sys, tempfile, zipfile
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

# LibreOffice writes the names in an order of its own: put back the file's,
# from a walk of the NAME records (BIFF3/4: name length at 3, name at 6; a
# built-in name is one character, its code).
BUILT_IN = ['Consolidate_Area', 'Auto_Open', 'Auto_Close', 'Extract', 'Database', 'Criteria',
            'Print_Area', 'Print_Titles', 'Recorder', 'Data_Form', 'Auto_Activate', 'Auto_Deactivate']

def name_order(path):
    data, pos, order = open(path, 'rb').read(), 0, []
    while pos + 4 <= len(data):
        rid, size = data[pos] | data[pos + 1] << 8, data[pos + 2] | data[pos + 3] << 8
        body = data[pos + 4:pos + 4 + size]
        if rid in (0x18, 0x218):
            at = 6 if rid == 0x218 else 5
            text = body[at:at + body[3]].decode('latin-1')
            if len(text) == 1 and ord(text) < len(BUILT_IN):
                text = BUILT_IN[ord(text)]
            order.append(text)
        pos += 4 + size
    return order

def converted(path):
    out = tempfile.mkdtemp()
    subprocess.run(['soffice', '-env:UserInstallation=file://' + out + '/profile', '--headless',
                    '--convert-to', 'xlsx', '--outdir', out, path], capture_output=True, check=True)
    lines = xlsx(os.path.join(out, os.path.splitext(os.path.basename(path))[0] + '.xlsx'))
    lines = [(scope, name.replace('Excel_BuiltIn_', ''), text) for scope, name, text in lines]
    order = name_order(path)
    return sorted(lines, key=lambda l: order.index(l[1]) if l[1] in order else len(order))

old_books = sorted(glob.glob('biff2-4/*.[xX][lL][sS]'))
for path in sorted(glob.glob('biff8/*.xls')) + sorted(glob.glob('xlsx/*.xls[xm]')) + \
        sorted(glob.glob('biff5/*.xls')) + old_books:
    if path in old_books:
        lines = converted(path)
    else:
        lines = xls(path) if path.endswith('.xls') else xlsx(path)
    if lines is None:
        continue
    print('#file\t' + path)
    for scope, name, text in lines:
        print('name\t%s\t%s\t%s' % (esc(scope), esc(name), esc(text)))
