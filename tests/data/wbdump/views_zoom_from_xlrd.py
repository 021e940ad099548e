#!/usr/bin/python3
"""Puts the zoom that xlrd 1.2.0 (Debian python3-xlrd, formatting_info=True)
reads from each sheet's SCL record into the view lines made by
ViewsAndPrint.java, which does not see SCL records; 100 without one.

    /usr/bin/python3 views_zoom_from_xlrd.py < lines.tsv > views-xls.tsv
"""
import sys

import xlrd

book = None
names = {}
for line in sys.stdin:
    fields = line.rstrip("\n").split("\t")
    if fields[0] == "#file":
        try:
            book = xlrd.open_workbook("tests/data/" + fields[1], formatting_info=True, on_demand=True, logfile=sys.stderr)
            names = {sh.name.replace("\\", "\\\\").replace("\t", "\\t"): sh for sh in book.sheets()}
        except Exception as e:  # a file xlrd cannot read keeps the lines as they are
            sys.stderr.write("%s: %s\n" % (fields[1], e))
            names = {}
    elif fields[0] == "view" and fields[1] in names:
        zoom = names[fields[1]].scl_mag_factor
        fields[2] = str(zoom if zoom is not None else 100)
    sys.stdout.write("\t".join(fields) + "\n")
