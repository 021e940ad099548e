// Cell formulas, defined names and external links of an Open XML workbook.
// The first byte picks where the rest goes: the children of a sheet's
// sheetData (0), the workbook's definedNames (1) or the children of an
// externalLink part (2). The package is built around it in memory, opened,
// and every formula text, name and link asked for.
#include "FuzzSupport.h"

#include <string>

#include "core/CellValue.h"
#include "openxml/PackageFixture.h"
#include "workbook/XlsFile.h"

namespace {

using zv::test::MainNs;
using zv::test::RelBase;
using zv::test::RelNs;

// Puts the input in one of three slots and fills the other two with fixed, matching XML, so the
// part under test is read inside an otherwise complete workbook. The input is pasted unescaped, so
// it can also close its enclosing element early or leave the part malformed.
std::vector<uint8_t> Package(int mode, const std::string& xml)
{
    // In the default names, [1] points to the first externalReference, while localSheetId counts
    // from zero, so 0 ties Local to the sheet Data.
    const std::string names = mode == 1 ? xml
                                         : "<definedName name=\"Tax\">[1]Rates!$A$1</definedName>"
                                           "<definedName name=\"Local\" localSheetId=\"0\">Data!$B$2:$C$3</definedName>";
    // The default formula uses both names and the external sheet, so in modes 1 and 2 a cell still
    // refers to what the input defines or fails to define.
    const std::string cells = mode == 0 ? xml : "<row r=\"1\"><c r=\"A1\"><f>Tax+Local+[1]Rates!B2</f><v>1</v></c></row>";
    const std::string link =
        mode == 2 ? xml
                  : "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Rates\"/></sheetNames>"
                    "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>5</v></cell></row>"
                    "</sheetData></sheetDataSet></externalBook>";
    zv::test::TPackageBuilder b;
    // The r:id values here must match the relationships added below: rId1 and rId2 for the sheets,
    // rId9 for the link.
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Two words\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
                                   "<externalReferences><externalReference r:id=\"rId9\"/></externalReferences>"
                                   "<definedNames>" + names + "</definedNames></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Rel("/xl/workbook.xml", {"rId9", RelBase + "externalLink", "externalLinks/externalLink1.xml"});
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\"><sheetData>" + cells + "</sheetData></worksheet>");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
    b.Part("/xl/externalLinks/externalLink1.xml",
           "<externalLink xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">" + link + "</externalLink>");
    b.Rel("/xl/externalLinks/externalLink1.xml",
          {"rId1", RelBase + "externalLinkPath", "file:///C:/My%20Data/Other.xlsx", true});
    return b.Build();
}

// Indexes run from 1 up to and including each count. Results are dropped, since the calls matter
// only for the code they run.
void AskEverything(zv::TXlsFile& file)
{
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i)
        file.GetNamedRange(i);
    for (int32_t i = 1; i <= file.GetLinkCount(); ++i) {
        file.GetExternalLink(i);
        file.GetLink(i);
    }
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
            for (int32_t p = 1; p <= file.ColCountInRow(sheet, row); ++p) {
                // p is a position among the row's cells, not a column number.
                int32_t xf = 0;
                const zv::TCellValue v = file.GetCellValueIndexed(sheet, row, p, xf);
                if (v.IsFormula())
                    v.AsFormula().Text();
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The explicit length keeps NUL bytes in the input, and a one-byte input gives an empty
    // string.
    const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder picks the mode: a first byte of 7 gives 1, the defined names. The package is
    // built outside the try, so an exception from the builder is not swallowed.
    zv::TMemoryStream stream(Package(data[0] % 3, xml));
    try {
        zv::TXlsFile file;
        file.OpenStream(stream, 0);
        AskEverything(file);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
