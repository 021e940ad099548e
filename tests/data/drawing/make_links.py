#!/usr/bin/python3
# Writes links.xlsx: one sheet whose drawing holds a picture with a title,
# preferRelativeResize="0" and a click link with every setting (tooltip,
# history, highlightClick, action, endSnd); a shape whose click link has no
# target but a tooltip and an action; a shape with an a:effectDag; and a
# shape whose text has a run with a click link and a run highlighted.
# Run from the repository root:  /usr/bin/python3 tests/data/drawing/make_links.py
import struct
import zipfile
import zlib

A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
XDR = 'xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def png_1x1():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00"))
            + chunk(b"IEND", b""))


def anchor(r1, c1, r2, c2, body):
    return ('<xdr:twoCellAnchor><xdr:from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
            '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff>'
            '<xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>%s<xdr:clientData/></xdr:twoCellAnchor>'
            % (c1, r1, c2, r2, body))


def sppr(inner=''):
    return ('<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1000000" cy="500000"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>%s</xdr:spPr>' % inner)


PICTURE = ('<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="Picture 1" title="Pic Title">'
           '<a:hlinkClick r:id="rId1" tooltip="Tip" history="0" highlightClick="1" endSnd="1" '
           'action="ppaction://hlinkfile"/></xdr:cNvPr><xdr:cNvPicPr preferRelativeResize="0">'
           '<a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId2"/>'
           '<a:stretch><a:fillRect/></a:stretch></xdr:blipFill>' + sppr() + '</xdr:pic>')
ACTION = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="3" name="Action only">'
          '<a:hlinkClick r:id="" tooltip="Only a tip" action="ppaction://macro?name=Run"/></xdr:cNvPr>'
          '<xdr:cNvSpPr/></xdr:nvSpPr>' + sppr() + '</xdr:sp>')
DAG = ('<a:effectDag type="sib"><a:cont type="tree" name="Inner"/><a:glow rad="63500"><a:srgbClr val="FF0000"/>'
       '</a:glow></a:effectDag>')
GLOWING = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="4" name="Glowing"/><xdr:cNvSpPr/></xdr:nvSpPr>' + sppr(DAG)
           + '</xdr:sp>')

LINKED_TEXT = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="5" name="Linked text"/><xdr:cNvSpPr/></xdr:nvSpPr>' + sppr()
               + '<xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US"/><a:t>See </a:t></a:r>'
               '<a:r><a:rPr lang="en-US"><a:hlinkClick r:id="rId1" tooltip="Run tip"/></a:rPr><a:t>this</a:t></a:r>'
               '<a:r><a:rPr lang="en-US"><a:highlight><a:srgbClr val="FFFF00"/></a:highlight></a:rPr>'
               '<a:t> marked</a:t></a:r></a:p></xdr:txBody></xdr:sp>')

drawing = ''.join(['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<xdr:wsDr %s %s %s>' % (XDR, A, R),
                   anchor(1, 1, 4, 3, PICTURE), anchor(6, 1, 9, 3, ACTION), anchor(11, 1, 14, 3, GLOWING),
                   anchor(16, 1, 19, 3, LINKED_TEXT),
                   '</xdr:wsDr>'])

drawing_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="%s/hyperlink" Target="https://example.com/picture" TargetMode="External"/>'
                '<Relationship Id="rId2" Type="%s/image" Target="../media/image1.png"/>'
                '</Relationships>' % (REL, REL))

parts = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="png" ContentType="image/png"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/drawings/drawing1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>',
    "_rels/.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % REL,
    "xl/workbook.xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" %s>'
        '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>' % R,
    "xl/_rels/workbook.xml.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % REL,
    "xl/worksheets/sheet1.xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" %s>'
        '<sheetData/><drawing r:id="rId1"/></worksheet>' % R,
    "xl/worksheets/_rels/sheet1.xml.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/drawing" Target="../drawings/drawing1.xml"/></Relationships>' % REL,
    "xl/drawings/drawing1.xml": drawing,
    "xl/drawings/_rels/drawing1.xml.rels": drawing_rels,
}

with zipfile.ZipFile("tests/data/drawing/links.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), text.encode("utf-8"), zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("xl/media/image1.png", (2020, 1, 1, 0, 0, 0)), png_1x1(), zipfile.ZIP_STORED)
