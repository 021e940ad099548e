#!/usr/bin/env python3
"""Writes the Pocket Excel workbooks of this folder: book_v1.pxl (file version
0x0009, byte strings, column widths in pixels) and book_v2.pxl (0x010E, UTF-16
strings). Each holds two sheets and a record of every kind the format has but
the password one: fonts, formats, cell formats, sheet names, a defined name,
the book window, code page and country; per sheet default widths and heights,
column widths, rows, blank, number, text, boolean, error and formula cells (one
with a text result and its STRING record), the sheet window, frozen panes and
the selection.

    python3 make_pxl.py      # in tests/data/pxl
"""
import struct


class Book:
    def __init__(self, version):
        self.version = version
        self.out = bytearray()

    def rec(self, rid, body, after=b""):
        self.out += bytes([rid]) + body + after

    def text(self, s):
        if self.version >= 2:
            return s.encode("utf-16-le")
        return s.encode("ascii", "replace")

    def bof(self, kind):
        self.rec(0x09, struct.pack("<HH", 0x010E if self.version >= 2 else 0x0009, kind))

    def eof(self):
        self.rec(0x0A, b"")

    def font(self, name, height, bold, color):
        body = struct.pack("<HHBBHHBBBBB", height, 0, color, 0, 700 if bold else 400, 0, 0, 0, 0, 0, len(name))
        self.rec(0x31, body, self.text(name))

    def fmt(self, s):
        self.rec(0x1E, bytes([len(s)]), self.text(s))

    def xf(self, font, fmt, align, lines, fill, border_colors=(0, 0, 0, 0)):
        b = bytearray(22)
        d = 0 if self.version >= 2 else 2
        b[0] = font
        b[2 + d] = fmt & 0xFF
        b[3 + d] = fmt >> 8
        b[10 + d] = align
        b[11 + d] = lines
        b[14] = fill
        if self.version >= 2:
            b[16:20] = bytes(border_colors)
        self.rec(0xE0, bytes(b))

    def boundsheet(self, name):
        self.rec(0x85, bytes([0, len(name)]), self.text(name))

    def name(self, name, tokens, sheet):
        lead = b"\x00\x00" if self.version >= 2 else b""
        self.rec(0x18, lead + struct.pack("<BHH", len(name), len(tokens), sheet), self.text(name) + tokens)

    def window1(self, active):
        self.rec(0x3D, struct.pack("<HH", 0, active))

    def codepage(self, cp):
        self.rec(0x42, struct.pack("<H", cp))

    def country(self, a, b):
        self.rec(0x8C, struct.pack("<HH", a, b))

    def defcolwidth(self, w):
        self.rec(0x55, struct.pack("<HBBH", 0, 0, w, 0))

    def defrowheight(self, h):
        self.rec(0x25, struct.pack("<HH", 0, h))

    def colinfo(self, first, last, width, xf, hidden):
        if self.version >= 2:
            self.rec(0x7D, struct.pack("<HHHHB", first, last, width, xf, 1 if hidden else 0))
        else:
            self.rec(0x7D, struct.pack("<HHH", first, width | (0x4000 if hidden else 0), xf))

    def row(self, r, height, hidden, xf=0):
        self.rec(0x08, struct.pack("<HHBBH", r, height, 1 if hidden else 0, 0, xf))

    def blank(self, r, c, xf):
        self.rec(0x01, struct.pack("<HBH", r, c, xf))

    def number(self, r, c, xf, v):
        self.rec(0x03, struct.pack("<HBHd", r, c, xf, v))

    def label(self, r, c, xf, s):
        self.rec(0x04, struct.pack("<HBHH", r, c, xf, len(s)), self.text(s))

    def boolerr(self, r, c, xf, value, is_error):
        self.rec(0x05, struct.pack("<HBHBB", r, c, xf, value, 1 if is_error else 0))

    def formula(self, r, c, xf, result, tokens):
        self.rec(0x06, struct.pack("<HBH", r, c, xf) + result + struct.pack("<BH", 0, len(tokens)), tokens)

    def string(self, s):
        head = struct.pack("<H", len(s)) if self.version >= 2 else struct.pack("<BB", len(s), 0)
        self.rec(0x07, head, self.text(s))

    def window2(self, top, left, frozen):
        if self.version >= 2:
            self.rec(0x3E, struct.pack("<HBBB", top, left, 0x08 if frozen else 0, 0))
        else:
            self.rec(0x3E, struct.pack("<HB", top, left))

    def pane(self, x, y, top, left, active):
        self.rec(0x41, struct.pack("<HHHHB", x, y, top, left, active))

    def selection(self, row, col, first_row, last_row, first_col, last_col):
        self.rec(0x1D, struct.pack("<HBHBHB", first_row, first_col, last_row, last_col, row, col))


def ref(row, col):
    # A relative reference: the row word carries the relative flags.
    return bytes([0x44]) + struct.pack("<HB", row | 0xC000, col)


def number_result(v):
    return struct.pack("<d", v)


def text_result():
    return bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF])


def book(version):
    w = Book(version)
    w.bof(5)
    w.codepage(1252)
    w.country(1, 33)
    w.window1(1)
    w.font("Tahoma", 200, False, 0x80)
    w.font("Courier New", 240, True, 2)
    w.font("Arial", 160, False, 4)
    w.fmt("0.000")
    w.fmt("#,##0.0")
    w.fmt("yyyy-mm-dd")
    w.xf(0, 0, 0x20, 0, 0xFF)
    w.xf(1, 233, 0x22, 0x0F, 0xFF, (1, 2, 3, 4))
    w.xf(2, 234, 0x13, 0x05, 0x02)
    w.xf(0, 235, 0x20, 0, 0xFF)
    w.boundsheet("Figures")
    w.boundsheet("Notes")
    w.name("Total", ref(2, 1), 0xFFFF)
    w.name("Local", ref(0, 0), 1)
    w.eof()

    w.bof(0x10)
    w.defcolwidth(10)
    w.defrowheight(255)
    w.colinfo(0, 0, 80, 1, False)
    w.colinfo(3, 3, 40, 0, True)
    w.row(0, 20, False, 0)
    w.row(1, 300, True, 2)
    w.number(0, 0, 1, 1.5)
    w.number(0, 1, 2, 1234.5)
    w.number(0, 2, 3, 45000)
    w.label(1, 0, 0, "Total")
    w.blank(1, 1, 2)
    w.boolerr(1, 2, 0, 1, False)
    w.boolerr(1, 3, 0, 0x07, True)
    tokens = ref(0, 0) + ref(0, 1) + bytes([0x03])
    w.formula(2, 1, 1, number_result(1236.0), tokens)
    w.formula(2, 2, 0, text_result(), ref(1, 0))
    w.string("Total")
    w.label(3, 0, 2, "end of the figures")
    w.window2(0, 0, True)
    w.pane(0, 1, 1, 0, 2)
    w.selection(2, 1, 2, 2, 1, 1)
    w.eof()

    w.bof(0x10)
    w.label(0, 0, 0, "a note")
    w.number(4, 4, 0, -3.25)
    w.window2(0, 0, False)
    w.selection(0, 0, 0, 0, 0, 0)
    w.eof()
    return bytes(w.out)


if __name__ == "__main__":
    for v in (1, 2):
        with open("book_v%d.pxl" % v, "wb") as f:
            f.write(book(v))
