# Expected comment lines (comments.tsv) from xlrd's notes (independent
# reader): file, then the wbdump line fields: sheet, cell, author, text.
# Run from tests/data: python3 wbdump/comments_from_xlrd.py FILE.xls...
import sys, xlrd
def col(c):
    s=''; c+=1
    while c>0:
        c,r=divmod(c-1,26); s=chr(65+r)+s
    return s
def esc(t): return t.replace('\\','\\\\').replace('\t','\\t').replace('\r','\\r').replace('\n','\\n')
for f in sys.argv[1:]:
    b=xlrd.open_workbook(f, formatting_info=True)
    for sh in b.sheets():
        for (r,c),n in sorted(sh.cell_note_map.items()):
            print(f"{f}\t{esc(sh.name)}\t{col(c)}{r+1}\t{esc(n.author)}\t{esc(n.text)}")
