#!/usr/bin/python3
# Writes header-picture-textlink.xlsx by hand (zipfile, XML as Excel writes
# it): a sheet whose centre header and first-page right footer show pictures
# (legacyDrawingHF VML part) and whose drawing holds a text box linked to B2
# and one whose link does not read. The pictures are 2 x 1 PNGs made here.
import struct
import sys
import zipfile
import zlib


def png(rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"\x00" + bytes(rgb) * 2
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
parts = {
    "[Content_Types].xml":
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="png" ContentType="image/png"/>'
        '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
        '</Types>',
    "_rels/.rels":
        '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
        '</Relationships>' % (PKG, REL),
    "xl/workbook.xml":
        '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Report" sheetId="1" r:id="rId1"/></sheets>'
        '</workbook>' % (MAIN, REL),
    "xl/_rels/workbook.xml.rels":
        '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '</Relationships>' % (PKG, REL),
    "xl/worksheets/sheet1.xml":
        '<worksheet xmlns="%s" xmlns:r="%s"><sheetData><row r="2"><c r="B2" t="inlineStr"><is><t>linked</t></is>'
        '</c></row></sheetData><headerFooter differentFirst="1"><oddHeader>&amp;C&amp;G</oddHeader>'
        '<firstFooter>&amp;R&amp;G</firstFooter></headerFooter><drawing r:id="rId2"/>'
        '<legacyDrawingHF r:id="rId1"/></worksheet>' % (MAIN, REL),
    "xl/worksheets/_rels/sheet1.xml.rels":
        '<Relationships xmlns="%s">'
        '<Relationship Id="rId1" Type="%s/vmlDrawing" Target="../drawings/vmlDrawingHF1.vml"/>'
        '<Relationship Id="rId2" Type="%s/drawing" Target="../drawings/drawing1.xml"/></Relationships>' % (PKG, REL, REL),
    "xl/drawings/vmlDrawingHF1.vml":
        '<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
        'xmlns:x="urn:schemas-microsoft-com:office:excel">'
        '<o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/></o:shapelayout>'
        '<v:shapetype id="_x0000_t75" coordsize="21600,21600" o:spt="75" o:preferrelative="t" '
        'path="m@4@5l@4@11@9@11@9@5xe" filled="f" stroked="f"><v:stroke joinstyle="miter"/>'
        '<o:lock v:ext="edit" aspectratio="t"/></v:shapetype>'
        '<v:shape id="CH" o:spid="_x0000_s1025" type="#_x0000_t75" style="position:absolute;margin-left:0;'
        'margin-top:0;width:1in;height:36pt;z-index:1"><v:imagedata o:relid="rId1" o:title="logo"/>'
        '<o:lock v:ext="edit" rotation="t"/></v:shape>'
        '<v:shape id="RFFIRST" o:spid="_x0000_s1026" type="#_x0000_t75" style="position:absolute;margin-left:0;'
        'margin-top:0;width:2cm;height:1cm;z-index:2"><v:imagedata o:relid="rId2" o:title="stamp"/>'
        '<o:lock v:ext="edit" rotation="t"/></v:shape></xml>',
    "xl/drawings/_rels/vmlDrawingHF1.vml.rels":
        '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/image" Target="../media/image1.png"/>'
        '<Relationship Id="rId2" Type="%s/image" Target="../media/image2.png"/></Relationships>' % (PKG, REL, REL),
    "xl/drawings/drawing1.xml":
        '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
        'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">' +
        "".join('<xdr:twoCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
                '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff>'
                '<xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp macro="" textlink="%s">'
                '<xdr:nvSpPr><xdr:cNvPr id="%d" name="TextBox %d"/><xdr:cNvSpPr txBox="1"/></xdr:nvSpPr>'
                '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1219200" cy="381000"/></a:xfrm>'
                '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr anchor="ctr"/>'
                '<a:lstStyle/><a:p><a:pPr algn="ctr"/><a:fld id="{0E2F7A5C-0000-4000-8000-00000000000%d}" '
                'type="TxLink"><a:rPr lang="en-US" sz="1100" b="1"/><a:t>%s</a:t></a:fld></a:p></xdr:txBody>'
                '</xdr:sp><xdr:clientData/></xdr:twoCellAnchor>' % (row, row + 2, link, sid, sid, sid, text)
                for row, link, sid, text in ((1, "$B$2", 2, "linked"), (5, "Report!!B2", 3, "kept")))
        + '</xdr:wsDr>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
    z.writestr("xl/media/image1.png", png((200, 30, 30)))
    z.writestr("xl/media/image2.png", png((30, 30, 200)))
