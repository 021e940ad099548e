#!/usr/bin/python3
# Writes controls.xlsx: one sheet with every kind of form control (VML shapes
# and control properties parts, as Excel 2010 and later write them), an
# ActiveX control and a control whose link does not parse.
import zipfile, sys

# (shape id, VML object type, formControlPr object type, name, anchor, VML extra, formControlPr attributes)
CONTROLS = [
    (1025, 'Checkbox', 'CheckBox', 'Check Box 1', '4, 0, 0, 0, 6, 0, 1, 0', '<x:FmlaLink>$A$1</x:FmlaLink>', 'checked="Unchecked" fmlaLink="$A$1"'),
    (1026, 'Checkbox', 'CheckBox', 'Check Box 2', '4, 0, 1, 0, 6, 0, 2, 0', '<x:FmlaLink>$A$2</x:FmlaLink>', 'checked="Checked" fmlaLink="$A$2" noThreeD="1"'),
    (1027, 'Checkbox', 'CheckBox', 'Check Box 3', '4, 0, 2, 0, 6, 0, 3, 0', '<x:Checked>2</x:Checked>', 'checked="Mixed"'),
    (1028, 'GBox', 'GBox', 'Group Box 4', '7, 0, 0, 0, 10, 0, 6, 0', '', ''),
    (1029, 'Radio', 'Radio', 'Option Button 5', '7, 5, 1, 0, 9, 0, 2, 0', '<x:FirstButton/><x:FmlaLink>$A$3</x:FmlaLink>', 'firstButton="1" fmlaLink="$A$3"'),
    (1030, 'Radio', 'Radio', 'Option Button 6', '7, 5, 2, 0, 9, 0, 3, 0', '<x:Checked>1</x:Checked>', 'checked="Checked"'),
    (1031, 'Radio', 'Radio', 'Option Button 7', '7, 5, 3, 0, 9, 0, 4, 0', '', ''),
    (1032, 'List', 'List', 'List Box 8', '11, 0, 0, 0, 13, 0, 5, 0', '<x:FmlaRange>$C$1:$C$5</x:FmlaRange><x:FmlaLink>$A$4</x:FmlaLink><x:SelType>Multi</x:SelType><x:MultiSel>1,3</x:MultiSel>', 'fmlaLink="$A$4" fmlaRange="$C$1:$C$5" seltype="multi" multiSel="1,3"'),
    (1033, 'Drop', 'Drop', 'Drop Down 9', '11, 0, 6, 0, 13, 0, 7, 0', '<x:FmlaRange>$C$1:$C$5</x:FmlaRange><x:Sel>2</x:Sel><x:DropLines>8</x:DropLines>', 'dropLines="8" fmlaRange="$C$1:$C$5" sel="2"'),
    (1034, 'Spin', 'Spin', 'Spinner 10', '14, 0, 0, 0, 15, 0, 3, 0', '<x:Val>7</x:Val><x:Min>0</x:Min><x:Max>100</x:Max><x:Inc>2</x:Inc><x:Page>10</x:Page><x:FmlaLink>$A$5</x:FmlaLink>', 'fmlaLink="$A$5" inc="2" max="100" page="10" val="7"'),
    (1035, 'Scroll', 'Scroll', 'Scroll Bar 11', '14, 0, 4, 0, 18, 0, 5, 0', '<x:Val>30</x:Val><x:Min>10</x:Min><x:Max>50</x:Max><x:Inc>1</x:Inc><x:Page>5</x:Page><x:Horiz/>', 'horiz="1" max="50" min="10" page="5" val="30"'),
    (1036, 'Button', 'Button', 'Button 12', '16, 0, 8, 0, 18, 0, 10, 0', '<x:FmlaMacro>[0]!Macro1</x:FmlaMacro>', ''),
    (1037, 'Label', 'Label', 'Label 13', '16, 0, 11, 0, 18, 0, 12, 0', '', ''),
    (1038, 'Checkbox', 'CheckBox', 'Check Box 14', '4, 0, 8, 0, 6, 0, 9, 0', '<x:FmlaLink>Sheet1!!$$A</x:FmlaLink>', 'checked="Checked" fmlaLink="Sheet1!!$$A"'),
    (1039, 'List', 'List', 'List Box 15', '11, 0, 8, 0, 13, 0, 12, 0', '<x:FmlaRange>$C$1:$C$5</x:FmlaRange><x:SelType>Multi</x:SelType><x:MultiSel>2,70000,x</x:MultiSel>', 'fmlaRange="$C$1:$C$5" seltype="multi" multiSel="2,70000,x"'),
]
ACTIVEX_SHAPE = 1040

def content_types():
    ov = ''.join('<Override PartName="/xl/ctrlProps/ctrlProp%d.xml" ContentType="application/vnd.ms-excel.controlproperties+xml"/>' % (i + 1) for i in range(len(CONTROLS)))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/activeX/activeX1.xml" ContentType="application/vnd.ms-office.activeX+xml"/>'
            + ov + '</Types>')

RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')

def sheet():
    cells = ('<row r="1"><c r="A1" t="b"><v>1</v></c><c r="C1" t="inlineStr"><is><t>one</t></is></c></row>'
             '<row r="2"><c r="A2" t="e"><v>#N/A</v></c><c r="C2" t="inlineStr"><is><t>two</t></is></c></row>'
             '<row r="3"><c r="A3"><v>2</v></c><c r="C3" t="inlineStr"><is><t>three</t></is></c></row>'
             '<row r="4"><c r="A4"><v>3</v></c><c r="C4" t="inlineStr"><is><t>four</t></is></c></row>'
             '<row r="5"><c r="A5"><v>42</v></c><c r="C5" t="inlineStr"><is><t>five</t></is></c></row>')
    controls = ''.join(
        '<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice Requires="x14">'
        '<control shapeId="%d" r:id="rId%d" name="%s"><controlPr defaultSize="0" autoPict="0"/></control></mc:Choice>'
        '<mc:Fallback><control shapeId="%d" r:id="rId%d" name="%s"/></mc:Fallback></mc:AlternateContent>'
        % (c[0], i + 3, c[3], c[0], i + 3, c[3]) for i, c in enumerate(CONTROLS))
    controls += '<control shapeId="%d" r:id="rId100" name="CommandButton1"/>' % ACTIVEX_SHAPE
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
            'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
            '<sheetData>' + cells + '</sheetData><legacyDrawing r:id="rId2"/><controls>' + controls + '</controls></worksheet>')

def sheet_rels():
    rels = '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing" Target="../drawings/vmlDrawing1.vml"/>'
    rels += ''.join('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/ctrlProp" Target="../ctrlProps/ctrlProp%d.xml"/>' % (i + 3, i + 1) for i in range(len(CONTROLS)))
    rels += '<Relationship Id="rId100" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/control" Target="../activeX/activeX1.xml"/>'
    return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>'

def vml():
    shapes = ''
    for c in CONTROLS:
        shapes += ('<v:shape id="_x0000_s%d" type="#_x0000_t201" style="position:absolute;z-index:1">'
                   '<x:ClientData ObjectType="%s"><x:Anchor>%s</x:Anchor>%s</x:ClientData></v:shape>\n' % (c[0], c[1], c[4], c[5]))
    shapes += ('<v:shape id="CommandButton1" o:spid="_x0000_s%d" type="#_x0000_t201" style="position:absolute">'
               '<x:ClientData ObjectType="Pict"><x:Anchor>20, 0, 0, 0, 22, 0, 2, 0</x:Anchor><x:CF>Pict</x:CF></x:ClientData></v:shape>\n' % ACTIVEX_SHAPE)
    return ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:x="urn:schemas-microsoft-com:office:excel">\n'
            + shapes + '</xml>')

def ctrlprop(c):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<formControlPr xmlns="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" objectType="%s" %s/>' % (c[2], c[6]))

with zipfile.ZipFile(sys.argv[1] if len(sys.argv) > 1 else 'controls.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', content_types())
    z.writestr('_rels/.rels', RELS)
    z.writestr('xl/workbook.xml', WORKBOOK)
    z.writestr('xl/_rels/workbook.xml.rels', WORKBOOK_RELS)
    z.writestr('xl/worksheets/sheet1.xml', sheet())
    z.writestr('xl/worksheets/_rels/sheet1.xml.rels', sheet_rels())
    z.writestr('xl/drawings/vmlDrawing1.vml', vml())
    for i, c in enumerate(CONTROLS):
        z.writestr('xl/ctrlProps/ctrlProp%d.xml' % (i + 1), ctrlprop(c))
    z.writestr('xl/activeX/activeX1.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<ax:ocx xmlns:ax="http://schemas.microsoft.com/office/2006/activeX" ax:classid="{D7053240-CE69-11CD-A777-00DD01143C57}" ax:persistence="persistPropertyBag"/>')
