# Expected wbdump lines from xlrd (independent reader). The default column
# width is the engine's (xlrd gives DEFCOLWIDTH in characters only): passed as
# name=width arguments.
import sys, xlrd
def col(c):
    s=''; c+=1
    while c>0:
        c,r=divmod(c-1,26); s=chr(65+r)+s
    return s
def esc(t): return t.replace('\\','\\\\').replace('\t','\\t').replace('\r','\\r').replace('\n','\\n')
def span(a,b,f): return f(a) if a==b else f(a)+':'+f(b)
b=xlrd.open_workbook(sys.argv[1], formatting_info=True)
defw=dict(a.split('=') for a in sys.argv[2:])
vis={0:'visible',1:'hidden',2:'veryhidden'}
out=[]
for i,sh in enumerate(b.sheets()):
    rng = f"A1:{col(sh.ncols-1)}{sh.nrows}" if sh.nrows and sh.ncols else ''
    out.append(f"sheet\t{esc(sh.name)}\t{i+1}\tworksheet\t{vis[sh.visibility]}\t{rng}")
for i,sh in enumerate(b.sheets()):
    if sh.sheet_visible: out.append(f"active\t{esc(sh.name)}\t{i+1}")
for sh in b.sheets():
    n=esc(sh.name); dw=int(defw[sh.name])
    out.append(f"defaults\t{n}\t{dw}\t{sh.default_row_height}")
    for (r1,r2,c1,c2) in sh.merged_cells:
        a=f"{col(c1)}{r1+1}"; z=f"{col(c2-1)}{r2}"
        out.append(f"merged\t{n}\t{a if a==z else a+':'+z}")
    runs=[]
    for c,ci in sorted(sh.colinfo_map.items()):
        key=(ci.width, bool(ci.hidden))
        if runs and runs[-1][1]==c-1 and runs[-1][2]==key: runs[-1][1]=c
        else: runs.append([c,c,key])
    for a,z,(w,h) in runs:
        if w!=dw or h: out.append(f"colwidth\t{n}\t{span(a,z,col)}\t{w}\t{'hidden' if h else ''}")
    runs=[]
    for r in range(sh.nrows):
        ri=sh.rowinfo_map.get(r)
        key=(ri.height, bool(ri.hidden)) if ri else (sh.default_row_height, False)
        if runs and runs[-1][2]==key: runs[-1][1]=r
        else: runs.append([r,r,key])
    for a,z,(hgt,h) in runs:
        if hgt!=sh.default_row_height or h: out.append(f"rowheight\t{n}\t{span(a,z,lambda x:str(x+1))}\t{hgt}\t{'hidden' if h else ''}")
print('\n'.join(out))
