#!/usr/bin/env python3
# Writes connections.xlsx: one sheet and a connections part with a database,
# an OLAP, a web-query and a text-import connection (parameters, web tables
# by index and by name, text fields), attributes left out where the part's
# defaults apply. Usage: /usr/bin/python3 make_connections.py
import zipfile

MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
parts = {
    '[Content_Types].xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/connections.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml"/>'
        '</Types>',
    '_rels/.rels':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % REL,
    'xl/workbook.xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>'
        % (MAIN, REL),
    'xl/_rels/workbook.xml.rels':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%s/connections" Target="connections.xml"/></Relationships>' % (REL, REL),
    'xl/worksheets/sheet1.xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>' % MAIN,
    'xl/connections.xml':
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<connections xmlns="%s">'
        '<connection id="1" name="Sales" description="Orders by region" type="1" refreshedVersion="6" '
        'refreshOnLoad="1" credentials="none" background="1" saveData="1">'
        '<dbPr connection="DSN=Sales;" command="SELECT * FROM orders WHERE region = ?" commandType="2"/>'
        '<parameters><parameter name="Region" sqlType="12" parameterType="cell" cell="Data!$A$1" '
        'refreshOnChange="1"/><parameter name="Limit" parameterType="value" integer="10"/></parameters>'
        '</connection>'
        '<connection id="2" name="Cube" type="5" refreshedVersion="6"><dbPr connection="Provider=MSOLAP" '
        'command="Model" commandType="1"/><olapPr local="1" rowDrillCount="500" serverFont="0"/></connection>'
        '<connection id="3" name="Rates" type="4" refreshedVersion="6" keepAlive="1" interval="15">'
        '<webPr url="https://example.org/rates.html" htmlTables="1" htmlFormat="all" xl2000="1">'
        '<tables count="2"><x v="3"/><s v="Table &amp; rates"/></tables></webPr></connection>'
        '<connection id="4" name="Import" type="6" refreshedVersion="6">'
        '<textPr fileType="dos" codePage="1252" sourceFile="C:\\data\\loadings.csv" delimited="1" comma="1" '
        'tab="0" qualifier="none" decimal="," thousands=".">'
        '<textFields count="2"><textField/><textField type="skip" position="4"/></textFields></textPr>'
        '</connection></connections>' % MAIN,
}
with zipfile.ZipFile('connections.xlsx', 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
