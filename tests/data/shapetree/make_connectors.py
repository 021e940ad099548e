#!/usr/bin/python3
# Writes connectors.xlsx: one sheet whose drawing holds what the corpus
# lacks: two shapes joined by a connector (stCxn/endCxn), adjusted and
# custom geometry, click and hover hyperlinks, a macro, a theme font
# reference, text that stays upright, a picture whose r:embed is "NULL", and a
# shape turned and mirrored once, drawn grey in black and white, its shadow
# obscured, its text unwrapped at the bottom centre without left margin.
# Run from the repository root:  /usr/bin/python3 tests/data/shapetree/make_connectors.py
import zipfile

A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
XDR = 'xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def anchor(r1, c1, r2, c2, body):
    return ('<xdr:twoCellAnchor><xdr:from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row>'
            '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff>'
            '<xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>%s<xdr:clientData/></xdr:twoCellAnchor>'
            % (c1, r1, c2, r2, body))


def sppr(geometry):
    return ('<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1000000" cy="500000"/></a:xfrm>%s</xdr:spPr>'
            % geometry)


STYLE = ('<xdr:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="1">'
         '<a:schemeClr val="accent1"/></a:fillRef><a:effectRef idx="0"><a:schemeClr val="accent1"/></a:effectRef>'
         '<a:fontRef idx="minor"><a:schemeClr val="lt1"/></a:fontRef></xdr:style>')

BOX_A = ('<xdr:sp macro="[0]!Module1.Run" textlink=""><xdr:nvSpPr><xdr:cNvPr id="2" name="Box A">'
         '<a:hlinkClick r:id="rId1" tooltip="Go"/><a:hlinkHover r:id="rId2"/></xdr:cNvPr><xdr:cNvSpPr/>'
         '</xdr:nvSpPr>'
         + sppr('<a:prstGeom prst="roundRect"><a:avLst><a:gd name="adj" fmla="val 30000"/></a:avLst></a:prstGeom>')
         + STYLE + '<xdr:txBody><a:bodyPr upright="1" anchor="ctr"/><a:lstStyle/><a:p><a:r><a:t>Start</a:t>'
         '</a:r></a:p></xdr:txBody></xdr:sp>')
BOX_B = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="3" name="Box B"/><xdr:cNvSpPr/></xdr:nvSpPr>'
         + sppr('<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l="0" t="0" r="r" b="b"/>'
                '<a:pathLst><a:path w="100" h="100"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo>'
                '<a:pt x="100" y="50"/></a:lnTo><a:lnTo><a:pt x="0" y="100"/></a:lnTo><a:close/></a:path>'
                '</a:pathLst></a:custGeom>')
         + '<xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>End</a:t></a:r></a:p></xdr:txBody></xdr:sp>')
CONNECTOR = ('<xdr:cxnSp macro=""><xdr:nvCxnSpPr><xdr:cNvPr id="4" name="Elbow Connector 3"/><xdr:cNvCxnSpPr>'
             '<a:stCxn id="2" idx="3"/><a:endCxn id="3" idx="1"/></xdr:cNvCxnSpPr></xdr:nvCxnSpPr>'
             + sppr('<a:prstGeom prst="bentConnector3"><a:avLst><a:gd name="adj1" fmla="val 25000"/></a:avLst>'
                    '</a:prstGeom>') + '</xdr:cxnSp>')
CALLOUT = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="5" name="Callout"><a:hlinkClick r:id="rId3"/></xdr:cNvPr>'
           '<xdr:cNvSpPr/></xdr:nvSpPr>'
           + sppr('<a:prstGeom prst="wedgeRectCallout"><a:avLst><a:gd name="adj1" fmla="val -20833"/>'
                  '<a:gd name="adj2" fmla="val 62500"/></a:avLst></a:prstGeom>') + '</xdr:sp>')
PICTURE = ('<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="6" name="Picture 5"/><xdr:cNvPicPr>'
           '<a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId4"/>'
           '<a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
           + sppr('<a:prstGeom prst="rect"><a:avLst/></a:prstGeom>') + '</xdr:pic>')

TURNED = ('<xdr:sp fPublished="1"><xdr:nvSpPr><xdr:cNvPr id="7" name="Turned"/><xdr:cNvSpPr/></xdr:nvSpPr>'
          '<xdr:spPr bwMode="gray"><a:xfrm rot="5400000" flipH="1"><a:off x="0" y="0"/>'
          '<a:ext cx="1000000" cy="500000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:extLst>'
          '<a:ext uri="{53640926-AAD7-44D8-BBD7-CCE9431645EC}"><a14:shadowObscured '
          'xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main" val="1"/></a:ext></a:extLst>'
          '</xdr:spPr><xdr:txBody><a:bodyPr lIns="0" wrap="none" anchor="b" anchorCtr="1"/><a:lstStyle/><a:p>'
          '<a:r><a:t>Turned</a:t></a:r></a:p></xdr:txBody></xdr:sp>')

drawing = ''.join(['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<xdr:wsDr %s %s %s>' % (XDR, A, R),
                   anchor(1, 1, 4, 3, BOX_A), anchor(1, 6, 4, 8, BOX_B), anchor(2, 3, 3, 6, CONNECTOR),
                   anchor(6, 1, 10, 4, CALLOUT), anchor(6, 6, 10, 8, PICTURE),
                   anchor(12, 1, 15, 4, TURNED), '</xdr:wsDr>'])

drawing_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="%s/hyperlink" Target="https://example.com/start" TargetMode="External"/>'
                '<Relationship Id="rId2" Type="%s/hyperlink" Target="https://example.com/hover" TargetMode="External"/>'
                '<Relationship Id="rId3" Type="%s/hyperlink" Target="#Sheet1!A1" TargetMode="External"/>'
                '<Relationship Id="rId4" Type="%s/image" Target="NULL"/>'
                '</Relationships>' % (REL, REL, REL, REL))

parts = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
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

with zipfile.ZipFile("tests/data/shapetree/connectors.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), text.encode("utf-8"), zipfile.ZIP_DEFLATED)
