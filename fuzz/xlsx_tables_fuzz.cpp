// Tables, table styles and pivot tables of an Open XML workbook. The first
// byte picks where the rest goes: a table part of the second sheet (0), the
// tableStyles of the styles part (1), a pivot cache definition (2) or a pivot
// table part (3). The package is built around it in memory, opened, its
// formulas printed and every table and pivot table walked.
#include "FuzzSupport.h"

#include <string>

#include "core/CellValue.h"
#include "core/SheetLimits.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxTableFormat.h"
#include "openxml/PackageFixture.h"
#include "openxml/XlsxTableStyles.h"
#include "workbook/XlsFile.h"

namespace {

using zv::test::MainNs;
using zv::test::RelBase;
using zv::test::RelNs;

// Takes the fuzz input as one of the four parts and fills the other three with small well-formed
// ones that refer to each other. The links between parts therefore resolve unless the input itself
// breaks them: the stock table asks for the style Mine, which the stock styles define, and the
// stock pivot table names cache 1.
std::vector<uint8_t> Package(int mode, const std::string& xml)
{
    // Here and in pivot modes the caller's bytes stand for the whole part, root element included.
    // The stock table has a calculated column whose formula refers back to the table itself.
    const std::string table =
        mode == 0 ? xml
                  : "<table xmlns=\"" + MainNs + "\" id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:B4\">"
                    "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\"/><tableColumn id=\"2\" "
                    "name=\"Amount\"><calculatedColumnFormula>Sales[[#This Row],[Item]]</calculatedColumnFormula>"
                    "</tableColumn></tableColumns><tableStyleInfo name=\"Mine\" showRowStripes=\"1\"/></table>";
    // Unlike the other three this is a fragment, wrapped in a styleSheet element further down, so
    // input for mode 1 carries no root of its own. The dxfs come first because the style element
    // points at dxfId 0.
    const std::string styles =
        mode == 1 ? xml
                  : "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs><tableStyles count=\"1\">"
                    "<tableStyle name=\"Mine\"><tableStyleElement type=\"wholeTable\" dxfId=\"0\"/></tableStyle>"
                    "</tableStyles>";
    const std::string cache =
        mode == 2 ? xml
                  : "<pivotCacheDefinition xmlns=\"" + MainNs + "\"><cacheSource type=\"worksheet\">"
                    "<worksheetSource ref=\"A1:B4\" sheet=\"Data\"/></cacheSource></pivotCacheDefinition>";
    const std::string pivot =
        mode == 3 ? xml
                  : "<pivotTableDefinition xmlns=\"" + MainNs + "\" name=\"P\" cacheId=\"1\">"
                    "<location ref=\"D1:E4\" firstHeaderRow=\"1\"/></pivotTableDefinition>";
    zv::test::TPackageBuilder b;
    // The cacheId 1 leads through rId7 to the cache definition part, and the stock pivot table
    // uses the same number. The ids here must match the relationships added below.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                                   "<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId7\"/></pivotCaches></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Rel("/xl/workbook.xml", {"rId3", RelBase + "styles", "styles.xml"});
    b.Rel("/xl/workbook.xml", {"rId7", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
    b.Part("/xl/styles.xml", "<styleSheet xmlns=\"" + MainNs + "\"><cellXfs><xf/></cellXfs>" + styles +
                                 "</styleSheet>");
    b.Part("/xl/pivotCache/def1.xml", cache);
    // The formula names a table that belongs to the other sheet, once by column and once by a
    // range of header cells.
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\"><sheetData><row r=\"1\"><c r=\"A1\"><f>SUM(Sales[Amount])+"
           "Sales[[#Headers],[Item]:[Amount]]</f><v>1</v></c></row></sheetData></worksheet>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "pivotTable", "../pivotTables/p1.xml"});
    b.Part("/xl/pivotTables/p1.xml", pivot);
    // The formula in B2 gives no table name; it lies inside the stock table's A1:B4, which
    // supplies the table meant.
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                            "\"><sheetData><row r=\"2\"><c r=\"B2\"><f>[@Item]</f></c></row>"
                                            "</sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/>"
                                            "</tableParts></worksheet>");
    b.Rel("/xl/worksheets/sheet2.xml", {"rId1", RelBase + "table", "../tables/table1.xml"});
    b.Part("/xl/tables/table1.xml", table);
    return b.Build();
}

// Touches what was loaded and drops the results: the aim is to run the code, not to compare
// values.
void AskEverything(zv::TXlsFile& file)
{
    const zv::TWorkbook& book = file.Workbook();
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
            for (int32_t p = 1; p <= file.ColCountInRow(sheet, row); ++p) {
                int32_t xf = 0;
                const zv::TCellValue v = file.GetCellValueIndexed(sheet, row, p, xf);
                if (v.IsFormula())
                    v.AsFormula().Text();
            }
        // The file counts sheets from 1, the workbook's list from 0.
        const zv::TSheet& s = *book.Sheets->GetSheet(sheet - 1);
        for (int32_t i = 0; i < s.XlsxTableList.Count(); ++i) {
            const zv::TXlsxTable& t = s.XlsxTableList.GetItem(i);
            // The workbook's own styles are searched first and the built-in ones only when that
            // finds nothing, so a custom style hides a built-in one of the same name.
            const zv::TXlsxTableStyleRecord* style =
                t.StyleInfo ? book.Globals->XlsxTableStyleList.Find(t.StyleInfo->Name) : nullptr;
            if (!style && t.StyleInfo)
                if (const zv::TBuiltinTableStyle* builtin = zv::FindBuiltinTableStyle(t.StyleInfo->Name))
                    style = &builtin->Style();
            // At most 8 by 8 cells are asked for, so a table with a huge ref does not stall a run:
            // 1000 rows by 3 columns gives 24 cells.
            if (style)
                for (int32_t r = t.FirstRow; r <= t.LastRow && r < t.FirstRow + 8; ++r)
                    for (int32_t c = t.FirstCol; c <= t.LastCol && c < t.FirstCol + 8; ++c) {
                        zv::TableStyleElementsForCell(t, *style, r, c);
                        // Table ranges count from 0 and the file's cells from 1. The ref comes
                        // from the input, so cells beyond the sheet limits are not passed on.
                        if (r >= 0 && c >= 0 && r <= zv::MaxRow() && c <= zv::MaxColumn())
                            file.GetCellTableFormat(sheet, r + 1, c + 1);
                    }
        }
        for (int32_t i = 0; i < s.XlsxPivotTableList.Count(); ++i)
            s.XlsxPivotTableList.GetItem(i).GetCacheId();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder maps every byte value to a mode: 6 gives 2, the pivot cache.
    zv::TMemoryStream stream(Package(data[0] % 4, xml));
    try {
        zv::TXlsFile file;
        // A coded error is an accepted answer to bad input; other exceptions leave the function
        // and end the run.
        file.OpenStream(stream, 0);
        AskEverything(file);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
