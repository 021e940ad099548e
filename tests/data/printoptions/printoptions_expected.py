#!/usr/bin/python3
"""Expected printoptions lines of tools/wbdump, made without the engine: the
SETUP records of .xls files by the bare record walk of windows_expected.py
(olefile 0.46, Debian python3-olefile), the pageSetup of each sheet of a
package as openpyxl 3.0.9 (Debian python3-openpyxl) reads it.

    cd tests/data && /usr/bin/python3 printoptions/printoptions_expected.py FILE... > printoptions/printoptions.tsv

A sheet's own SETUP is the last one outside embedded substreams and custom
views; a sheet without one holds no printer data. Option bits of SETUP: 0x01
over then down, 0x04 printer data not valid, 0x08 black and white, 0x10
draft, 0x20 comments printed, 0x200 comments at the end, bits 10-11 how
errors print. A package's printer data are valid unless the sheet's pageSetup
says usePrinterDefaults false; what it leaves out, or a sheet without
pageSetup, takes the standard's defaults (paper 1, 600 dpi, one copy). Resolutions are given as
SETUP's 16-bit words (see word()).
"""
import os, struct, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'windows'))
from windows_expected import biff8_string, esc, print_tables, records, sheet_records  # noqa: E402

import olefile  # noqa: E402
import openpyxl  # noqa: E402

COMMENTS = {'asDisplayed': 'asdisplayed', 'atEnd': 'atend'}
ERRORS = ['displayed', 'blank', 'dash', 'na']


def line(sheet, valid, over, bw, draft, comments, errors, copies, xdpi, ydpi):
    f = ['printoptions', esc(sheet), '1' if valid else '0', 'overthendown' if over else 'downthenover',
         '1' if bw else '0', '1' if draft else '0', comments, errors]
    f += [str(copies), str(xdpi), str(ydpi)] if valid else ['', '', '']
    return '\t'.join(f)


def xls_lines(path):
    data = olefile.OleFileIO(path).openstream('Workbook').read()
    sheets = []
    for rid, body in records(data, 0):
        if rid == 0x2F:
            return None
        if rid == 0x85:
            sheets.append((struct.unpack_from('<I', body)[0], biff8_string(body, 6)))
        elif rid == 0x0A:
            break
    out = []
    for pos, name in sheets:
        setup = None
        for rid, body in sheet_records(data, pos):
            if rid == 0xA1:
                setup = body
        if setup is None:
            out.append(line(name, False, False, False, False, 'none', 'displayed', 0, 0, 0))
            continue
        opt = struct.unpack_from('<H', setup, 10)[0]
        xdpi, ydpi = struct.unpack_from('<HH', setup, 12)
        copies = struct.unpack_from('<H', setup, 32)[0]
        comments = 'none' if not opt & 0x20 else ('atend' if opt & 0x200 else 'asdisplayed')
        out.append(line(name, not opt & 0x04, opt & 0x01, opt & 0x08, opt & 0x10, comments,
                        ERRORS[(opt >> 10) & 3], copies, xdpi, ydpi))
    return out


def word(dpi):
    """A resolution as SETUP's 16-bit word: a printer quality written as an
    unsigned 32-bit number (-4 as 4294967292) is its low word (65532), as a
    binary file stores it."""
    if dpi is None:
        return 600
    return dpi & 0xFFFF if 0xFFFF8000 <= dpi <= 0xFFFFFFFF or -0x8000 <= dpi < 0 else dpi


def xlsx_lines(path):
    wb = openpyxl.load_workbook(path)
    if not wb.sheetnames:  # a Strict package: openpyxl finds no sheets
        return None
    out = []
    for name in wb.sheetnames:
        sheet = wb[name]
        ps = sheet.page_setup if hasattr(sheet, 'page_setup') else sheet.pageSetup
        if ps is None:  # a chart sheet without pageSetup: the schema's defaults
            out.append(line(name, True, False, False, False, 'none', 'displayed', 1, 600, 600))
            continue
        valid = ps.usePrinterDefaults is not False
        out.append(line(name, valid, ps.pageOrder == 'overThenDown', bool(ps.blackAndWhite), bool(ps.draft),
                        COMMENTS.get(ps.cellComments, 'none'), ERRORS[['displayed', 'blank', 'dash', 'NA'].index(
                            ps.errors or 'displayed')],
                        ps.copies if ps.copies is not None else 1, word(ps.horizontalDpi), word(ps.verticalDpi)))
    return out


if __name__ == '__main__':
    print_tables(sys.argv[1:], xls_lines, xlsx_lines)
