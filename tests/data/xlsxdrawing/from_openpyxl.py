#!/usr/bin/python3
"""Comments and pictures of the xlsx/ workbooks as openpyxl reads them.

comments.tsv: file, sheet, cell, author, text (tab, CR, LF, backslash escaped).
pictures.tsv: file, sheet, index, format, anchor cells (from:to of a two-cell anchor, the from
cell of a one-cell anchor), and for a one-cell or absolute anchor its extent in pixels.
Run with Debian python3-openpyxl: /usr/bin/python3 xlsxdrawing/from_openpyxl.py [FILE...]
(default: every workbook of xlsx/ whose package holds comments or drawings; each read
in a child process limited to 4 GB and 120 s, since openpyxl needs far more for some).
"""
import glob, os, sys, warnings
import openpyxl

warnings.simplefilter("ignore")


def esc(s):
    return (s or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def col_letter(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


here = os.path.dirname(os.path.abspath(__file__))


def has_objects(path):
    import zipfile
    names = zipfile.ZipFile(path).namelist()
    return any("comments" in n or "drawings/" in n for n in names)


if len(sys.argv) < 2:
    import resource, subprocess
    comments_out, pictures_out = [], []
    for path in sorted(glob.glob(os.path.join(here, "..", "xlsx", "*.xls[xm]"))):
        if not has_objects(path):
            continue
        try:
            out = subprocess.run([sys.executable, __file__, path], capture_output=True, text=True, timeout=120,
                                 preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30)))
        except subprocess.TimeoutExpired:
            print(f"{os.path.basename(path)}: openpyxl took too long", file=sys.stderr)
            continue
        sys.stderr.write(out.stderr[-300:])
        for line in out.stdout.splitlines():
            (comments_out if line.startswith("C\t") else pictures_out).append(line[2:])
    with open(os.path.join(here, "comments.tsv"), "w") as f:
        f.write("".join(l + "\n" for l in comments_out))
    with open(os.path.join(here, "pictures.tsv"), "w") as f:
        f.write("".join(l + "\n" for l in pictures_out))
    sys.exit(0)

comments, pictures = [], []
for path in sys.argv[1:]:
    name = os.path.basename(path)
    try:
        wb = openpyxl.load_workbook(path)
    except Exception as e:  # noqa
        print(f"{name}: openpyxl cannot read it: {e}", file=sys.stderr)
        continue
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    comments.append([name, ws.title, cell.coordinate, esc(cell.comment.author), esc(cell.comment.text)])
        for i, img in enumerate(getattr(ws, "_images", []), 1):
            a = img.anchor
            cell, size = "", ""
            if hasattr(a, "_from"):
                cell = f"{col_letter(a._from.col)}{a._from.row + 1}"
            if getattr(a, "to", None) is not None:
                cell += f":{col_letter(a.to.col)}{a.to.row + 1}"
            if getattr(a, "ext", None) is not None:
                size = f"{round(a.ext.width / 9525)} x {round(a.ext.height / 9525)} px"
            pictures.append([name, ws.title, str(i), (img.format or "").lower(), cell, size])

for r in comments:
    print("C\t" + "\t".join(r))
for r in pictures:
    print("P\t" + "\t".join(r))
