#!/usr/bin/env python3
# Formula texts of the Open XML workbooks of the test data, as the files store
# them: file, cell, text (\t \n \r \\ escaped); a line per file gives its sheet names.
import re, sys, zipfile, glob, os, html
import xml.etree.ElementTree as ET
root = os.path.join(os.path.dirname(__file__), '..', 'xlsx')
def esc(s): return s.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')
out = []
for path in sorted(glob.glob(os.path.join(root, '*.xls[xm]'))):
    try:
        z = zipfile.ZipFile(path)
        wb = z.read('xl/workbook.xml').decode('utf-8', 'replace')
    except Exception:
        continue
    sheets = [html.unescape(m) for m in re.findall(r'<(?:\w+:)?sheet\b[^>]*?\bname="([^"]*)"', wb)]
    for name in sorted(n for n in z.namelist() if re.match(r'xl/worksheets/sheet\d+\.xml$', n)):
        try:
            for _, el in ET.iterparse(z.open(name)):
                if el.tag.rsplit('}', 1)[-1] != 'c':
                    continue
                f = [k for k in el if k.tag.rsplit('}', 1)[-1] == 'f']
                if f and f[0].text and el.get('r'):
                    out.append('\t'.join([os.path.basename(path), esc('|'.join(sheets)), el.get('r'), esc(f[0].text)]))
                el.clear()
        except ET.ParseError:
            continue
# One line per distinct text of a file.
# The sheet names once per file, on a line whose cell is "!sheets".
seen, lines, books = set(), [], set()
for line in out:
    f = line.split('\t')
    if f[0] not in books:
        books.add(f[0])
        lines.append('\t'.join([f[0], '!sheets', f[1]]))
    if (f[0], f[3]) not in seen:
        seen.add((f[0], f[3]))
        lines.append('\t'.join([f[0], f[2], f[3]]))
sys.stdout.write('\n'.join(lines) + '\n')
