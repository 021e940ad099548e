#!/usr/bin/env python3
"""What tools/griddump prints for the delimited text files here, made from
Python's own csv module (fields, quotes, line breaks) and the en-US reading
of values a spreadsheet gives a CSV file:

  python3 expected_from_csv.py FILE > expected/FILE.txt

The encoding comes from the byte-order mark (else UTF-8, else cp1252), the
delimiter is tab for .txt and the most frequent of , ; tab | in the first
line for .csv. Numbers show in the General format, ISO dates as m/d/yyyy,
times as h:mm, exponents as 0.00E+00; TRUE/FALSE are booleans; a field
starting with "=" stays text. The grid import writes a line break in a
cell as CR LF.
"""
import csv
import io
import os
import re
import sys


def decode(data):
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252")


def delimiter(path, text):
    if path.lower().endswith(".txt"):
        return "\t"
    first, quoted = "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch in "\r\n":
            break
        elif not quoted:
            first += ch
    counts = [(first.count(c), -i, c) for i, c in enumerate(",;\t|")]
    best = max(counts)
    return best[2] if best[0] else ","


def general(x):
    text = "%.10g" % x
    return text


def typed(field):
    """(kind, text) as griddump writes them."""
    f = field.strip(" ")
    if f.upper() in ("TRUE", "FALSE"):
        return "bool", f.upper()
    m = re.fullmatch(r"(\d{4})-(\d{2})-(\d{2})", f)
    if m:
        return "number", "%d/%d/%s" % (int(m.group(2)), int(m.group(3)), m.group(1))
    m = re.fullmatch(r"(\d{1,2}):(\d{2})", f)
    if m:
        return "number", "%d:%s" % (int(m.group(1)), m.group(2))
    if re.fullmatch(r"[+-]?\d+(\.\d*)?[eE][+-]?\d+", f):
        mantissa, exponent = ("%.2E" % float(f)).split("E")
        return "number", "%sE%s%02d" % (mantissa, exponent[0], abs(int(exponent)))
    if re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)", f):
        return "number", general(float(f))
    return "string", field


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def cell_name(row, col):
    name = ""
    while col:
        col, rem = divmod(col - 1, 26)
        name = chr(65 + rem) + name
    return name + str(row)


def main(path):
    text = decode(open(path, "rb").read())
    rows = csv.reader(io.StringIO(text, newline=""), delimiter=delimiter(path, text))
    print("sheets\t1\t1\tSheet1")
    for r, fields in enumerate(rows, 1):
        for c, field in enumerate(fields, 1):
            if field == "":
                continue
            kind, shown = typed(field.replace("\r\n", "\n"))
            shown = shown.replace("\n", "\r\n")
            print("%s\t%s\t%s" % (cell_name(r, c), kind, escape(shown)))


if __name__ == "__main__":
    main(sys.argv[1])
