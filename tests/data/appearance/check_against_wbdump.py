#!/usr/bin/python3
# Checks griddump --appearance dumps against wbdump's picture, comment and
# hyperlink lines of the same sheet, at the cells the import's rules give:
#   check_against_wbdump.py WBDUMP GRIDDUMP_DIR  (reads dumps.tsv beside it)
# GRIDDUMP_DIR holds NAME.txt, the griddump --appearance output of each line
# of dumps.tsv (NAME, workbook below tests/data, sheet). Sheet cell A1 is grid
# cell A1 (griddump puts it at grid cell 0, 0).
#  - picture: every JPEG, PNG, BMP, EMF or WMF picture wbdump lists has a picture line
#    whose cell is the anchor's first cell or the one right of or below it
#    (an offset past half the cell moves it on), covering the cells up to
#    the anchor's last cell, with the same size in pixels at the sheet's zoom;
#    every other kind has none; no other picture line is there. A picture
#    that lands on the cell of a later one is replaced by it (a grid cell
#    holds one picture).
#  - comment: each comment wbdump lists is there at its cell with its text,
#    unless its row or column lies outside the imported cells.
#  - hyperlink: every cell of the link's range that the grid holds shows a
#    text starting with <a href = "TARGET"> (TARGET: the address, else the
#    place in the workbook).
# Prints one line per difference and exits 1 when there is one.
import os
import re
import subprocess
import sys

DRAWN = {"jpeg", "png", "bmp", "emf", "wmf"}


def cell(name):
    m = re.fullmatch(r"([A-Z]+)(\d+)", name)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)), col


def cell_range(text):
    first, _, last = text.partition(":")
    return cell(first), cell(last or first)


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "r": "\r", "n": "\n"}.get(m.group(1), m.group(1)), text)


def main():
    wbdump, dumps = sys.argv[1], sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.dirname(here)
    problems = []
    checked = {"pictures drawn": 0, "pictures not drawable": 0,
               "pictures replaced by a later one at their cell": 0, "comments": 0, "comments outside the grid": 0,
               "link cells": 0}
    for line in open(os.path.join(here, "dumps.tsv"), encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        name, workbook, sheet = (line.rstrip("\n").split("\t") + [""])[:3]
        args = [wbdump, os.path.join(data, workbook)] + (["--sheet", sheet] if sheet else [])
        wb = subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines()
        grid = open(os.path.join(dumps, name + ".txt"), encoding="utf-8").read().splitlines()
        active = grid[0].split("\t")[3]
        cells, pictures, comments = {}, {}, {}
        rows = cols = 0
        for g in grid[1:]:
            f = g.split("\t")
            if f[0] == "picture":
                pictures[f[1]] = (f[2], f[3])
            elif f[0] == "comment":
                comments[f[1]] = unescape(f[2])
            elif re.fullmatch(r"[A-Z]+\d+", f[0]):
                cells[f[0]] = unescape(f[2])
                r, c = cell(f[0])
                rows, cols = max(rows, r), max(cols, c)
        seen = set()
        zoom = 100
        for w in wb:
            f = w.split("\t")
            if len(f) > 2 and f[1] == active and f[0] == "view" and f[2]:
                zoom = int(f[2])
            if len(f) > 5 and f[1] == active and f[0] == "sheet" and f[5]:
                (_, _), (rows, cols) = cell_range(f[5])
        # Pictures last to first: a grid cell holds one picture, so of two
        # pictures that land on the same cell the later one is drawn there.
        later_first = [w for w in wb if w.startswith("picture\t")][::-1]
        for w in later_first + [w for w in wb if not w.startswith("picture\t")]:
            f = w.split("\t")
            if len(f) < 3 or f[1] != active:
                continue
            if f[0] == "picture" and f[2] != "background":
                kind, (first, last), size = f[3], cell_range(f[4]), f[5]
                options = ["%s%d" % (col_name(first[1] + dc), first[0] + dr) for dr in (0, 1) for dc in (0, 1)]
                found = [o for o in options if o in pictures and o not in seen]
                # Of two pictures starting near each other, the one ending where the anchor ends.
                found.sort(key=lambda o: cell_range(pictures[o][0])[1] != last)
                if kind not in DRAWN:
                    checked["pictures not drawable"] += 1
                    continue
                if not found and any(o in seen for o in options):
                    checked["pictures replaced by a later one at their cell"] += 1
                    continue
                if not found:
                    problems.append("%s: picture %s (%s, %s) missing" % (name, f[2], kind, f[4]))
                    continue
                at = found[0]
                seen.add(at)
                checked["pictures drawn"] += 1
                covers, drawn = pictures[at]
                (top, left), (bottom, right) = cell_range(covers)
                # wbdump's size is at 100 % and rounded; the import's at the
                # sheet's zoom: one pixel apart at most then.
                w, h = (int(v) for v in re.fullmatch(r"(\d+) x (\d+) px", size).groups())
                dw, dh = (int(v) for v in re.fullmatch(r"(\d+) x (\d+) px", drawn).groups())
                slack = 0 if zoom == 100 else 1
                if (bottom, right) != last or abs(dw - w * zoom / 100) > slack or abs(dh - h * zoom / 100) > slack:
                    problems.append("%s: picture %s at %s covers %s, %s; anchor %s, %s" %
                                    (name, f[2], at, covers, drawn, f[4], size))
            elif f[0] == "comment":
                r, c = cell(f[2])
                text = unescape(f[4])
                if r > rows or c > cols:
                    checked["comments outside the grid"] += 1
                    if f[2] in comments:
                        problems.append("%s: comment %s outside the imported cells is there" % (name, f[2]))
                    continue
                checked["comments"] += 1
                if comments.get(f[2]) != text:
                    problems.append("%s: comment %s: %r, wbdump %r" % (name, f[2], comments.get(f[2]), text))
            elif f[0] == "hyperlink":
                (top, left), (bottom, right) = cell_range(f[2])
                target = unescape(f[3]) or unescape(f[4])
                for r in range(top, min(bottom, rows) + 1):
                    for c in range(left, min(right, cols) + 1):
                        at = "%s%d" % (col_name(c), r)
                        checked["link cells"] += 1
                        if not cells.get(at, "").startswith('<a href = "%s">' % target):
                            problems.append("%s: link %s to %s: cell %s shows %r" %
                                            (name, f[2], target, at, cells.get(at)))
        for at in pictures:
            if at not in seen:
                problems.append("%s: picture at %s that wbdump does not list as drawn" % (name, at))
    for p in problems:
        print(p)
    print("checked: %s; %d problems" % (", ".join("%s %d" % (k, n) for k, n in checked.items()), len(problems)))
    return 1 if problems else 0


def col_name(col):
    name = ""
    while col > 0:
        col, rem = divmod(col - 1, 26)
        name = chr(65 + rem) + name
    return name


if __name__ == "__main__":
    sys.exit(main())
