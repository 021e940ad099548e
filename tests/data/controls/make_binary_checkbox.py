#!/usr/bin/python3
"""checkbox.xls: biff8/poi__StringContinueRecords.xls with its first button's
OBJ record turned into a check box (the object type word of the common
object data changed from 7 to 11; nothing else, so every size stays).
Gives the tests a binary control that takes a linked cell.
Run from tests/data: /usr/bin/python3 controls/make_binary_checkbox.py"""
import shutil
import struct

import olefile

SRC = "biff8/poi__StringContinueRecords.xls"
DST = "controls/checkbox.xls"

shutil.copyfile(SRC, DST)
ole = olefile.OleFileIO(DST, write_mode=True)
data = bytearray(ole.openstream("Workbook").read())
pos = 0
while pos + 4 <= len(data):
    rid, size = struct.unpack_from("<HH", data, pos)
    body = pos + 4
    # OBJ whose first subrecord is the common object data of a button
    if rid == 0x005D and struct.unpack_from("<HHH", data, body) == (0x15, 0x12, 7):
        struct.pack_into("<H", data, body + 4, 11)
        break
    pos = body + size
else:
    raise SystemExit("no button found")
ole.write_stream("Workbook", bytes(data))
ole.close()
