// What a sheet holds besides its cells, copied with the sheet (within its
// workbook, and into another workbook that has a sheet of the source's
// name) and with a range: protection options, pivot tables and their
// caches, Open XML charts, form controls with their links, the
// dialog-sheet kind. Each copy, renamed, reads as its
// source does and points at itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "BuiltDrawings.h"
#include "DrawingMlNamespaces.h"
#include "TestData.h"
#include "core/RichString.h"
#include "core/StringComparer.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "model/ModelTestUtil.h"
#include "openxml/PackageFixture.h"
#include "platform/Utf.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zv::test::At;
using zv::test::U8;

using test::MainNs;
using test::RelBase;
using test::RelNs;
using test::TLoaded;
using test::TPackageBuilder;

using zvtest::XdrNs;
using zvtest::ANs;
using zvtest::CNs;

// Builds small workbooks, copies sheets or ranges out of them, and compares what source and copy
// read. The describing helpers turn one aspect of a sheet into lines of text, so a comparison is a
// plain equality of string lists. They work through the file's active sheet: each makes the sheet
// it is given active and leaves it so, which matters to calls that follow. Expected lines are
// taken before the first copy, because copying within a workbook changes the source file as well.
// Pictures are told apart by their bytes, which Png varies by a seed.
std::vector<uint8_t> Png(uint8_t seed)
{
    // The bytes are a PNG signature and an IHDR chunk, with no image data behind them. The seed is
    // the low byte of the width and the height is 2, so Png(1) and Png(2) have equal length but
    // differ in one byte. A comparison by size alone can't tell them apart.
    test::Bytes b;
    b.u8(0x89).chars8("PNG").u8(0x0D).u8(0x0A).u8(0x1A).u8(0x0A);
    b.u8(0).u8(0).u8(0).u8(13).chars8("IHDR").u8(0).u8(0).u8(0).u8(seed).u8(0).u8(0).u8(0).u8(2);
    b.u8(8).u8(6).u8(0).u8(0).u8(0).u32(0x12345678);
    return b.v;
}

// Sheet S (data in A1:B3, a pivot table on it, a chart of B1:B3) and the
// dialog sheet D of an Open XML workbook.
TPackageBuilder ObjectsBook()
{
    TPackageBuilder b;
    // Relationship ids tie the parts together: rId1 and rId2 lead to the sheets and rId3 to the
    // pivot cache. The cacheId 4 given here is the number the pivot table uses to name its cache,
    // so the two must stay equal.
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"D\" sheetId=\"2\" "
               "r:id=\"rId2\"/></sheets><pivotCaches><pivotCache cacheId=\"4\" r:id=\"rId3\"/></pivotCaches>"
               "</workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "dialogsheet", "dialogsheets/sheet2.xml"});
    b.Rel("/xl/workbook.xml", {"rId3", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
    // The protection attributes mix ones and zeros, so an option that is dropped or swapped in a
    // copy changes the flags that Protection prints. B1:B3 are the cells the chart plots, and
    // A1:B3 the source of the pivot cache.
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\"><v>1</v></c>"
               "</row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>b</t></is></c><c r=\"B2\"><v>2</v></c></row>"
               "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>c</t></is></c><c r=\"B3\"><v>3</v></c></row>"
               "</sheetData><sheetProtection sheet=\"1\" objects=\"1\" formatCells=\"0\" sort=\"0\" "
               "insertRows=\"0\" selectLockedCells=\"1\"/><drawing r:id=\"rD\"/></worksheet>");
    // Nothing in the sheet's XML names rP; the pivot table hangs on the sheet by this relationship
    // alone. The drawing, by contrast, is named by the sheet's drawing element through rD.
    b.Rel("/xl/worksheets/sheet1.xml", {"rP", RelBase + "pivotTable", "../pivotTables/p1.xml"});
    b.Rel("/xl/worksheets/sheet1.xml", {"rD", RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/pivotCache/def1.xml",
           "<pivotCacheDefinition xmlns=\"" + MainNs +
               "\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B3\" sheet=\"S\"/></cacheSource>"
               "<cacheFields count=\"0\"/></pivotCacheDefinition>");
    b.Part("/xl/pivotTables/p1.xml", "<pivotTableDefinition xmlns=\"" + MainNs +
                                         "\" name=\"PT\" cacheId=\"4\"><location ref=\"E3:F5\" firstHeaderRow=\"1\" "
                                         "firstDataRow=\"2\"/><pivotFields count=\"0\"/></pivotTableDefinition>");
    // Anchor columns and rows count from 0 in this XML. Column 7 and row 1 are therefore column 8
    // and row 2 in the one-based anchors the tests read, which is why the range test looks for the
    // copied chart in column 8.
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" + RelNs + "\" xmlns:c=\"" +
               CNs + "\"><xdr:twoCellAnchor><xdr:from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1"
               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>11</xdr:col><xdr:colOff>0"
               "</xdr:colOff><xdr:row>9</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame>"
               "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
               "</xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"" + CNs + "\"><c:chart r:id=\"rC\"/>"
               "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>");
    b.Rel("/xl/drawings/drawing1.xml", {"rC", RelBase + "chart", "../charts/chart1.xml"});
    // The series names sheet S outright. That makes the chart a test of whether a copied sheet's
    // references are turned to the copy.
    b.Part("/xl/charts/chart1.xml",
           "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef>"
               "<c:f>S!$B$1:$B$3</c:f></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>"
               "</c:chartSpace>");
    // The default column width is the one property this sheet states, and ColumnWidths reads it
    // back.
    b.Part("/xl/dialogsheets/sheet2.xml",
           "<dialogsheet xmlns=\"" + MainNs + "\"><sheetFormatPr defaultColWidth=\"20\"/></dialogsheet>");
    return b;
}

// A workbook to copy from: a package read into memory, a file of the test
// data, or a workbook made here.
struct TSource {
    // One of the two pointers is set and the other is null. File() prefers Loaded and otherwise
    // dereferences Own, so a TSource with neither must not be asked for its file.
    std::unique_ptr<TLoaded> Loaded;
    std::unique_ptr<TXlsFile> Own;
    // The file lives on the heap behind the pointer, so the reference stays valid when the TSource
    // is moved, but not after it is destroyed.
    TXlsFile& File() { return Loaded ? Loaded->File : *Own; }
};

TSource FromPackage(const TPackageBuilder& b) { return {std::make_unique<TLoaded>(b), nullptr}; }

TSource FromTestData(const char* name)
{
    TSource s{nullptr, std::make_unique<TXlsFile>()};
    s.Own->Open(Utf8ToUtf16(zvtest::TestData(name)));
    return s;
}

// The sheet's own name reads "<own>" in what is described.
std::string OwnName(const TXlsFile& file, int32_t sheet, const std::u16string& text)
{
    // Makes texts from differently named sheets comparable. On sheet S, "S!$B$1:$B$3" becomes
    // "<own>!$B$1:$B$3"; on the copy, "'Copy in book'!$B$1:$B$3" gives the same text. A reference
    // to another sheet is left alone, so a copy that still points at its source keeps the source's
    // name and fails the comparison.
    std::u16string out = text;
    // The quoted and the bare spelling are both tried. The "!" is part of the search but not of
    // the replaced length, so it stays in the text.
    for (const std::u16string& name : {TCellAddress::QuoteSheetName(file.GetSheetName(sheet)), file.GetSheetName(sheet)})
        for (size_t at = out.find(name + u"!"); at != std::u16string::npos; at = out.find(name + u"!", at))
            out.replace(at, name.size(), u"<own>");
    return U8(out);
}

// Packs sixteen options into one line, a digit each in a fixed order, so the position of a
// differing digit tells which option was lost. The order matters just for reading a failure, since
// source and copy go through the same list.
std::vector<std::string> Protection(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    const TSheetProtectionOptions o = file.GetSheetProtection();
    std::string flags;
    for (const bool f : {o.Contents, o.Objects, o.Scenarios, o.FormatCells, o.FormatColumns, o.FormatRows,
                         o.InsertColumns, o.InsertRows, o.InsertHyperlinks, o.DeleteColumns, o.DeleteRows,
                         o.SelectLockedCells, o.Sort, o.AutoFilter, o.PivotTables, o.SelectUnlockedCells})
        flags += f ? '1' : '0';
    return {"protection " + flags};
}

// Compares the number of pivot tables alone; their location and fields are not part of the line.
std::vector<std::string> Pivots(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    return {"pivot tables " + std::to_string(file.GetPivotTableCount())};
}

// Walks the sheet's objects from 1 and skips those for which GetChart returns null. The line holds
// the object index, so a copy whose charts sit at other positions among the objects differs even
// if the series agree.
std::vector<std::string> Charts(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= GetObjectCount(file); ++i) {
        const std::shared_ptr<TChartAccess> chart = file.GetChart(i, u"");
        if (!chart)
            continue;
        const TChartSummary summary = chart->Summary();
        std::string line = "chart " + std::to_string(i) + " " + U8(summary.Kind);
        for (const TChartSeriesSummary& s : summary.Series)
            line += " [" + OwnName(file, sheet, s.Values) + "]";
        lines.push_back(line);
    }
    return lines;
}

// Reads each control with its linked cell and input range. A spinner's value and a check box's
// state are fetched through the control's object index, so they also test that the index in the
// copy leads to the right object.
std::vector<std::string> Controls(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    std::vector<std::string> lines;
    for (const TSheetControl& c : GetSheetControls(file)) {
        // A link that does not read stays as written.
        const auto text = [&](const std::u16string& link) {
            return c.LinkUnreadable ? U8(link) : OwnName(file, sheet, link);
        };
        // Both links go through the lambda, so a link into the control's own sheet reads "<own>"
        // in source and copy alike.
        std::string line = "control " + U8(c.Name) + " linked " + text(c.LinkedCell) + " input " + text(c.InputRange);
        if (c.Data.Kind() == TFormControlKind::Spinner)
            line += " value " + std::to_string(GetControlSpinProperties(file, c.ObjectIndex).Value);
        if (c.Data.Kind() == TFormControlKind::CheckBox)
            line += " state " + std::to_string(GetCheckboxState(file, c.ObjectIndex));
        lines.push_back(line);
    }
    return lines;
}

// Pairs the default width with the width reported for column 3, so both the sheet-wide setting and
// what a single column makes of it are compared.
std::vector<std::string> ColumnWidths(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    return {"columns " + std::to_string(file.GetDefaultColWidth()) + " " + std::to_string(file.GetColWidthAt(3))};
}

// Gives type, byte count, top-left cell and name of each picture. Contents are not compared here,
// just their size; ObjectTreesAndPictureBytes is the helper that lists the bytes.
std::vector<std::string> Pictures(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= file.GetImageCount(); ++i) {
        std::vector<uint8_t> bytes;
        const TXlsImgType type = file.GetImage(i, bytes);
        const TClientAnchor a = file.GetImageProperties(i).Anchor;
        lines.push_back("picture " + std::to_string(static_cast<int>(type)) + " " + std::to_string(bytes.size()) +
                        " bytes at " + std::to_string(a.Row1) + "," + std::to_string(a.Col1) + " " +
                        U8(file.GetImageName(i)));
    }
    return lines;
}

// Visits the comments row by row. Within a row, i counts comments, not columns: the box is looked
// up by i, while the text needs the column that GetRowCommentCol returns for i.
std::vector<std::string> CommentLines(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    std::vector<std::string> lines;
    for (int32_t row = 1; row <= file.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= file.GetRowCommentCount(row); ++i) {
            const int32_t col = file.GetRowCommentCol(row, i);
            const TClientAnchor box = file.GetCommentPropertiesAt(row, i)->Anchor;
            lines.push_back("comment " + std::to_string(row) + "," + std::to_string(col) + " " +
                            U8(file.GetCommentText(row, col).Value()) + " box " + std::to_string(box.Row1) + "," +
                            std::to_string(box.Col1) + ":" + std::to_string(box.Row2) + "," +
                            std::to_string(box.Col2));
        }
    // The object count closes the list, so a copy with extra or missing drawing objects differs
    // even when its comments agree. It also means this list is never empty, not even for a sheet
    // without comments.
    lines.push_back("objects " + std::to_string(GetObjectCount(file)));
    return lines;
}

// One row of the test table. Make is a factory rather than a finished workbook because the test
// adds a sheet to its source, so each row needs a fresh one. Describe must match the kind of
// object that SheetName holds.
struct TKind {
    const char* Name;
    std::function<TSource()> Make;
    const char16_t* SheetName;
    std::function<std::vector<std::string>(TXlsFile&, int32_t)> Describe;
};

// Returns the one-based index of the first sheet with exactly this name, or 0 when there is none,
// so callers must check for 0 before using the result.
int32_t SheetNamed(const TXlsFile& file, std::u16string_view name)
{
    for (int32_t i = 1; i <= file.GetSheetCount(); ++i)
        if (file.GetSheetName(i) == name)
            return i;
    return 0;
}

// Describes one sheet per kind, then copies it three ways: to the end of its own workbook, into a
// workbook with a sheet of the same name, and through the list form. Each copy must give the lines
// the source gave before copying.
TEST(SheetObjectCopies, EachKindReadsAsItsSourceInTheRenamedCopy)
{
    const TKind kinds[] = {
        {"protection options", [] { return FromPackage(ObjectsBook()); }, u"S", Protection},
        {"pivot tables", [] { return FromPackage(ObjectsBook()); }, u"S", Pivots},
        {"open xml charts", [] { return FromPackage(ObjectsBook()); }, u"S", Charts},
        {"control links", [] { return FromTestData("controls/controls.xlsx"); }, u"Sheet1", Controls},
        {"dialog sheet", [] { return FromPackage(ObjectsBook()); }, u"D", ColumnWidths},
        {"binary pictures", [] { return FromTestData("biff8/calamine__picture.xls"); }, u"Sheet2", Pictures},
        {"binary comments", [] { return FromTestData("biff8/sheetjs__comments_stress_test.xls"); }, u"Sheet1",
         CommentLines},
        {"open xml comments", [] { return FromTestData("xlsx/sheetjs__comments_stress_test.xlsx"); }, u"Sheet1",
         CommentLines},
    };
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        TSource source = kind.Make();
        TXlsFile& from = source.File();
        const int32_t sheet = SheetNamed(from, kind.SheetName);
        ASSERT_GT(sheet, 0);
        const std::vector<std::string> expected = kind.Describe(from, sheet);
        // Two empty lists would compare equal, so a source that yields nothing stops the test
        // here.
        ASSERT_FALSE(expected.empty());

        // Within the workbook.
        from.InsertAndCopySheets(sheet, from.GetSheetCount() + 1, 1);
        // The copy was inserted at the old count plus one, so it is the last sheet and the new
        // count is its index. Appending it also leaves the source's index unchanged, which the
        // copies into other workbooks below rely on.
        const int32_t inBook = from.GetSheetCount();
        from.SetActiveSheetIndex(inBook);
        // The new name contains spaces and differs from the source's, so a reference that still
        // names the source can't pass for the copy's own.
        from.SetActiveSheetName(u"Copy in book");
        EXPECT_EQ(kind.Describe(from, inBook), expected) << "in its workbook";

        // Into another workbook with a sheet of the source's name and a
        // picture of its own.
        TXlsFile other;
        other.NewFile(1);
        // Taking the source's name forces a clash when the copy arrives. The copy can then not
        // keep that name, and references that were merely carried over as text would point at this
        // sheet.
        other.SetActiveSheetName(kind.SheetName);
        TImageProperties picture;
        picture.Anchor = At(1, 1, 2, 2);
        other.AddImage(Png(77), TXlsImgType::Png, picture);
        other.InsertAndCopySheets(sheet, 2, 1, &from);
        ASSERT_EQ(other.GetSheetCount(), 2);
        other.SetActiveSheetIndex(2);
        other.SetActiveSheetName(u"Copy");
        EXPECT_EQ(kind.Describe(other, 2), expected) << "in another workbook";
        // The same through the list form.
        TXlsFile listed;
        // Here no sheet has the source's name, and the copy is described under whatever name it
        // received; OwnName hides that name from the comparison.
        listed.NewFile(1);
        listed.SetActiveSheetName(u"first");
        listed.CopySheetsFromFile({sheet}, 2, &from);
        EXPECT_EQ(kind.Describe(listed, 2), expected) << "copied by list";
    }
}

// The object of the sheet that a copy made, by its anchor's top-left cell.
int32_t ObjectAt(TXlsFile& file, int32_t row, int32_t col)
{
    // Returns the first match as a one-based index, or 0 when no object starts at that cell. The
    // tests keep sources and copies at different cells, so the first match is the one meant.
    for (int32_t i = 1; i <= GetObjectCount(file); ++i) {
        const TClientAnchor a = GetObjectProperties(file, i).Anchor;
        if (a.Row1 == row && a.Col1 == col)
            return i;
    }
    return 0;
}

// A range copy within the sheet: each copied object reads what its source
// reads, and its links move as a cell formula's references would.
TEST(RangeObjectCopies, CopiedObjectsReadWhatTheirSourcesRead)
{
    {
        SCOPED_TRACE("open xml chart");
        TLoaded book(ObjectsBook());
        TXlsFile& file = book.File;
        file.SetActiveSheetIndex(1);
        const std::vector<std::string> before = Charts(file, 1);
        ASSERT_EQ(before.size(), 1u);
        // Rows 1 to 11 and columns 1 to 12 hold the whole chart. Pasting at row 21 moves
        // everything down by 20, so the chart that started at row 2 is looked for at row 22, in
        // the same column 8.
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 11, 12), 21, 1, 1, TFlxInsertMode::NoneDown);
        const int32_t copy = ObjectAt(file, 22, 8);
        ASSERT_GT(copy, 0);
        ASSERT_NE(file.GetChart(copy, u""), nullptr);
        // The series reference is absolute, so the copied chart goes on plotting the source's
        // cells.
        EXPECT_EQ(file.GetChart(copy, u"")->Summary().Series.at(0).Values, u"S!$B$1:$B$3");
        EXPECT_EQ(Charts(file, 1).size(), 2u);
    }
    {
        SCOPED_TRACE("open xml spinner");
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx")));
        // A5 is the spinner's linked cell and lies outside the copied rows 1 to 4. The copy must
        // keep the link to $A$5 and show the 42 placed there beforehand.
        file.SetCellValue(5, 1, TCellValue::FromNumber(42), -1);
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 15, 4, 16), 21, 15, 1, TFlxInsertMode::NoneDown);
        const int32_t copy = ObjectAt(file, 21, 15);
        ASSERT_GT(copy, 0);
        EXPECT_EQ(GetSheetControl(file, copy).LinkedCell, u"$A$5");
        EXPECT_EQ(GetControlSpinProperties(file, copy).Value, 42);
    }
    {
        SCOPED_TRACE("binary check box");
        TXlsFile file;
        file.NewFile(1);
        // The linked cell C2 lies inside the copied rows 1 to 5, unlike the spinner's. Pasting at
        // row 11 shifts by 10, so the copy's link goes from row 2 to row 12 while column 3 stays.
        AddCheckbox(file, At(2, 5, 3, 6), u"Tick", 0, TCellAddress::Create(2, 3), u"Box");
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 5, 8), 11, 1, 1, TFlxInsertMode::NoneDown);
        const int32_t copy = ObjectAt(file, 12, 5);
        ASSERT_GT(copy, 0);
        const TCellAddress link = GetControlLinkedCell(file, copy);
        EXPECT_EQ(link.Row(), 12);
        EXPECT_EQ(link.Col(), 3);
        // The source's own link must not move along with the copy's.
        EXPECT_EQ(GetControlLinkedCell(file, ObjectAt(file, 2, 5)).Row(), 2);
    }
}

// The picture a shape's fill shows; empty without.
std::vector<uint8_t> FillPicture(TXlsFile& file, int32_t object)
{
    // Either step may find nothing: an object without shape properties, or a shape whose fill is
    // not a picture. Both give an empty vector, so the null test has to come before the
    // dereference.
    const IShapeProperties shape = file.GetObjectShapeProperties(object);
    const std::optional<TShapeFillImage> image = shape ? file.GetShapeFillImage(*shape) : std::nullopt;
    return image ? image->Bytes : std::vector<uint8_t>{};
}

// Returns the bytes of the active sheet's first picture, or an empty vector when the sheet has
// none. The count is checked first so that GetImage isn't asked for a picture that isn't there.
std::vector<uint8_t> FirstImage(TXlsFile& file)
{
    std::vector<uint8_t> bytes;
    if (file.GetImageCount() > 0)
        file.GetImage(1, bytes);
    return bytes;
}

// A shape filled with a picture shows its own picture wherever it is copied
// to, as a plain picture does: into another workbook that has a picture of
// its own, within its workbook, and with a range.
TEST(SheetObjectCopies, APictureFillShowsItsOwnPictureInEachCopy)
{
    TXlsFile from;
    from.NewFile(1);
    from.SetActiveSheetName(u"S");
    TImageProperties plain;
    plain.Anchor = At(1, 1, 3, 3);
    // The plain picture and the fill use different seeds, 2 and 1, so a copy that mixes them up is
    // noticed.
    from.AddImage(Png(2), TXlsImgType::Png, plain);
    TObjectProperties filled;
    filled.Anchor = At(5, 1, 8, 4);
    filled.Fill = NewShapeFill(true, std::make_shared<TBlipFill>(0, true, NewBlip(TBlipCompression::None, Png(1), u"",
                                                                                 u"image/png"),
                                                                 Nullable<TDrawingRelativeRect>(), TBlipFillStretch{}));
    AddAutoShape(from, filled, 1);
    // Checks the starting point, so a later mismatch can be put down to the copy and not to how
    // the fill was made.
    ASSERT_EQ(FillPicture(from, ObjectAt(from, 5, 1)), Png(1));

    TXlsFile other;
    other.NewFile(1);
    other.SetActiveSheetName(u"S");
    // A picture already in the destination takes a place in its store. A copied shape that kept
    // the source's picture number would then show the wrong picture.
    other.AddImage(Png(77), TXlsImgType::Png, plain);
    other.InsertAndCopySheets(1, 2, 1, &from);
    other.SetActiveSheetIndex(2);
    EXPECT_EQ(FillPicture(other, ObjectAt(other, 5, 1)), Png(1)) << "in another workbook";
    EXPECT_EQ(FirstImage(other), Png(2)) << "in another workbook";

    from.InsertAndCopySheets(1, 2, 1);
    from.SetActiveSheetIndex(2);
    EXPECT_EQ(FillPicture(from, ObjectAt(from, 5, 1)), Png(1)) << "in its workbook";
    EXPECT_EQ(FirstImage(from), Png(2)) << "in its workbook";

    // The range copy works on the active sheet, so the source sheet is selected again after the
    // check of its copy.
    from.SetActiveSheetIndex(1);
    from.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 10, 6), 21, 1, 1, TFlxInsertMode::NoneDown);
    // Pasting at row 21 moves row 5 to row 25.
    const int32_t copy = ObjectAt(from, 25, 1);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(FillPicture(from, copy), Png(1)) << "with a range";
    EXPECT_EQ(FillPicture(from, ObjectAt(from, 5, 1)), Png(1));
    // The filled shape counts as an image too: the plain picture and the shape, each once as
    // source and once as copy, make 4.
    EXPECT_EQ(from.GetImageCount(), 4);
}

// The destination's blip store after a sheet of pictures is copied in:
// each distinct picture once, in the order first met, numbered by position
// and counted once per shape that shows it.
TEST(SheetObjectCopies, CopiedPicturesShareTheDestinationsEqualEntries)
{
    TXlsFile from;
    from.NewFile(1);
    from.SetActiveSheetName(u"S");
    // Seeds 1 and 3 occur twice within the source, while 2 and 9 are also in the destination. This
    // covers sharing inside the copied sheet as well as with entries that were there before.
    const uint8_t shown[] = {1, 2, 1, 3, 9, 3};
    for (size_t i = 0; i < std::size(shown); ++i) {
        TImageProperties p;
        // The pictures start at rows 1, 4, 7, 10, 13 and 16. Integer division by 3 turns these
        // back into positions 0 to 5 of the list, so each copied picture can be checked without
        // relying on the order of the images.
        p.Anchor = At(1 + 3 * static_cast<int32_t>(i), 1, 3 + 3 * static_cast<int32_t>(i), 3);
        from.AddImage(Png(shown[i]), TXlsImgType::Png, p);
    }

    // The destination holds pictures 2 and 9, and had one more that was
    // deleted before the copy.
    TXlsFile other;
    other.NewFile(1);
    other.SetActiveSheetName(u"T");
    for (const uint8_t seed : {2, 8, 9}) {
        TImageProperties p;
        p.Anchor = At(1 + seed, 1, 3 + seed, 3);
        other.AddImage(Png(seed), TXlsImgType::Png, p);
    }
    // The second picture is the one with seed 8. Its entry must not turn up in the store that is
    // checked at the end.
    other.DeleteImage(2);
    other.InsertAndCopySheets(1, 2, 1, &from);

    other.SetActiveSheetIndex(2);
    ASSERT_EQ(other.GetImageCount(), static_cast<int32_t>(std::size(shown)));
    for (int32_t i = 1; i <= other.GetImageCount(); ++i) {
        std::vector<uint8_t> bytes;
        other.GetImage(i, bytes);
        const TClientAnchor a = other.GetImageProperties(i).Anchor;
        EXPECT_EQ(bytes, Png(shown[a.Row1 / 3])) << "copied picture at row " << a.Row1;
    }
    other.SetActiveSheetIndex(1);
    ASSERT_EQ(other.GetImageCount(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        std::vector<uint8_t> bytes;
        other.GetImage(i, bytes);
        EXPECT_EQ(bytes, Png(static_cast<uint8_t>(other.GetImageProperties(i).Anchor.Row1)));
    }

    const TEscherBStoreRecord* store = other.Drawings().Group(other.Workbook()).GetBStore();
    ASSERT_NE(store, nullptr);
    const struct {
        uint8_t Seed;
        uint32_t Uses;
    } expected[] = {{2, 2}, {9, 2}, {1, 2}, {3, 2}};
    // The destination's remaining pictures 2 and 9 come first, then 1 and 3 as the source brings
    // them. Pictures 2 and 9 count one use in each sheet, 1 and 3 two uses in the copied sheet, so
    // each entry ends at 2. An entry stored twice would change the count checked here.
    ASSERT_EQ(store->GetCount(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < store->GetCount(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        // Entries are asked for from 1, and BlipIndex is expected to hold that same number.
        const TEscherBSERecord* entry = store->GetEntry(i + 1);
        ASSERT_NE(entry, nullptr);
        TBytes bytes;
        entry->SaveBlip(&bytes);
        EXPECT_EQ(bytes, Png(expected[i].Seed));
        EXPECT_EQ(entry->BlipIndex, i + 1);
        EXPECT_EQ(entry->GetRefCount(), expected[i].Uses);
    }
}

// Each object of the active sheet as its properties tree reads (a group's
// members below it, in their order), then each picture with its bytes.
std::vector<std::string> ObjectTreesAndPictureBytes(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    std::vector<std::string> lines;
    // A std::function is used because the lambda calls itself by name to go down into the
    // children. Two more spaces per level make the nesting part of the compared text.
    const std::function<void(const TObjectPropertiesNode&, const std::string&)> node =
        [&](const TObjectPropertiesNode& n, const std::string& indent) {
            std::string line = indent + U8(n.Name) + " " + U8(n.Path) + " type " + std::to_string(n.ObjType);
            // The position is printed just where an anchor is set, so gaining or losing an anchor
            // also changes the line.
            if (n.Anchor.IsSet())
                line += " at " + std::to_string(n.Anchor.Row1) + "," + std::to_string(n.Anchor.Col1);
            lines.push_back(line);
            for (const TObjectPropertiesNode& child : n.Children)
                node(child, indent + "  ");
        };
    for (int32_t i = 1; i <= GetObjectCount(file); ++i)
        node(GetObjectProperties(file, i), "");
    for (int32_t i = 1; i <= file.GetImageCount(); ++i) {
        std::vector<uint8_t> bytes;
        file.GetImage(i, bytes);
        // Naming the object index ties each picture to its shape, so right bytes on the wrong
        // object still differ.
        std::string line = "picture " + std::to_string(file.ObjectIndexOfImage(i)) + ":";
        for (const uint8_t b : bytes)
            line += " " + std::to_string(b);
        lines.push_back(line);
    }
    return lines;
}

// Groups of shapes (one holding a group of its own) and pictures of images
// of their own copied into another workbook that has a picture of its own,
// by both forms of the copy: the copy holds each object with its members in
// their order, names and places, and each picture shows its own bytes.
TEST(SheetObjectCopies, GroupsAndPicturesReadAsTheirSourcesInAnotherWorkbook)
{
    TXlsFile from;
    from.NewFile(1);
    from.SetActiveSheetName(u"S");
    TSheetDrawingBuilder drawing;
    // Makes a member 1000 units square, placed by its left edge in the coordinates of the group
    // that holds it.
    const auto member = [](const std::u16string& name, int32_t left) {
        TBuiltShape shape;
        shape.Name = name;
        shape.ChildRect = {left, 0, left + 1000, 1000};
        shape.HasChildRect = true;
        return shape;
    };
    for (int32_t g = 0; g < 3; ++g) {
        const std::u16string name = u"G" + Utf8ToUtf16(std::to_string(g));
        TBuiltShape group;
        group.ObjType = TBuiltObjType::Group;
        group.ShapeType = 0;
        group.Name = name;
        group.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 4 * g, 0, 1, 0, 4 * g + 2, 0, 3, 0);
        group.GroupSpace = {0, 0, 3000, 1000};
        group.Children = {member(name + u"a", 0), member(name + u"b", 1000)};
        // The group's space is 3000 wide. Members a and b fill 0 to 2000, which leaves 2000 to
        // 3000 for the inner group; that one in turn has a space of its own, 2000 wide, for its
        // two members.
        if (g == 1) {
            TBuiltShape inner = member(u"Inner", 2000);
            inner.ObjType = TBuiltObjType::Group;
            inner.ShapeType = 0;
            inner.GroupSpace = {0, 0, 2000, 1000};
            inner.Children = {member(u"InnerA", 0), member(u"InnerB", 1000)};
            group.Children.push_back(inner);
        }
        drawing.Add(group);
    }
    test::PutBuiltDrawing(from, drawing);
    for (uint8_t i = 0; i < 3; ++i) {
        TImageProperties p;
        p.Anchor = At(20 + 3 * i, 1, 21 + 3 * i, 2);
        p.ShapeName = u"Pic" + Utf8ToUtf16(std::to_string(i));
        // Each picture gets its own seed, 40 to 42, so two pictures that trade places would be
        // noticed.
        from.AddImage(Png(static_cast<uint8_t>(40 + i)), TXlsImgType::Png, p);
    }
    const std::vector<std::string> expected = ObjectTreesAndPictureBytes(from, 1);
    // Three groups of two members, one with a group of two more; three
    // pictures, each an object and a picture.
    ASSERT_EQ(expected.size(), 3u * 3u + 3u + 3u * 2u);
    ASSERT_EQ(from.GetImageCount(), 3);

    // Each form of the copy gets a destination of its own, so the second can't profit from
    // pictures the first brought in.
    const auto otherBook = [] {
        auto other = std::make_unique<TXlsFile>();
        other->NewFile(1);
        other->SetActiveSheetName(u"T");
        TImageProperties p;
        p.Anchor = At(1, 1, 2, 2);
        other->AddImage(Png(77), TXlsImgType::Png, p);
        return other;
    };
    auto inserted = otherBook();
    inserted->InsertAndCopySheets(1, 2, 1, &from);
    EXPECT_EQ(ObjectTreesAndPictureBytes(*inserted, 2), expected) << "InsertAndCopySheets";
    auto listed = otherBook();
    // This copy goes in front of the destination's sheet, which moves to index 2. The inserted
    // form above puts the copy behind it, so both positions are covered.
    listed->CopySheetsFromFile({1}, 1, &from);
    EXPECT_EQ(ObjectTreesAndPictureBytes(*listed, 1), expected) << "CopySheetsFromFile";
    // The destination's own picture keeps its bytes.
    std::vector<uint8_t> own;
    listed->SetActiveSheetIndex(2);
    listed->GetImage(1, own);
    EXPECT_EQ(own, Png(77));
}

// Sheet S holds a check box whose link, and the formula of A1, name sheet
// Param: the link as its VML and its control properties give it.
TPackageBuilder ParamLinkBook(const std::string& vmlLink, const std::string& propLink)
{
    // The caller gives a link in one place and an empty string for the other. With an empty
    // propLink, both the controls element and the properties part are left out, so the VML is the
    // single source of the link.
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Param\" "
                                   "sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    const std::string controls =
        propLink.empty() ? "" : "<controls><control shapeId=\"1025\" r:id=\"rP\" name=\"Box\"/></controls>";
    // The formula in A1 names the same cell as the control's link and serves as the yardstick for
    // it after the copy.
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheetData><row r=\"1\"><c r=\"A1\"><f>Param!$C$7</f><v>0</v></c></row></sheetData>"
               "<legacyDrawing r:id=\"rVml\"/>" + controls + "</worksheet>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rVml", RelBase + "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    b.Rel("/xl/worksheets/sheet1.xml", {"rP", RelBase + "ctrlProp", "../ctrlProps/ctrlProp1.xml"});
    // The digits in the shape id _x0000_s1025 match shapeId 1025 in the controls element, which is
    // how the two descriptions of one check box are paired.
    b.Part("/xl/drawings/vmlDrawing1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\">"
           "<x:ClientData ObjectType=\"Checkbox\"><x:Anchor>1, 0, 1, 0, 2, 0, 3, 0</x:Anchor>" + vmlLink +
               "</x:ClientData></v:shape></xml>",
           "application/vnd.openxmlformats-officedocument.vmlDrawing");
    if (!propLink.empty())
        b.Part("/xl/ctrlProps/ctrlProp1.xml",
               "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
               "objectType=\"CheckBox\" fmlaLink=\"" + propLink + "\"/>");
    // Param needs no cells; it has to exist so that the links resolve in the source workbook.
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
    return b;
}

// A control linked to a sheet the destination lacks keeps its link in the
// form a cell formula's reference takes there: #REF!$C$7.
TEST(SheetObjectCopies, AControlLinkedToASheetTheDestinationLacksReadsRef)
{
    // Each case leaves one of the two places empty, so each way of reading the link is tested by
    // itself.
    const struct {
        const char* Where;
        std::string Vml, Prop;
    } cases[] = {
        {"VML link", "<x:FmlaLink>Param!$C$7</x:FmlaLink>", ""},
        {"control properties' link", "", "Param!$C$7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        TLoaded from(ParamLinkBook(c.Vml, c.Prop));
        ASSERT_EQ(GetSheetControls(from.File).size(), 1u);
        // Both spellings must read as the same link before the copy; otherwise the result after it
        // would prove nothing.
        ASSERT_EQ(GetSheetControls(from.File)[0].LinkedCell, u"Param!$C$7");
        TXlsFile other;
        other.NewFile(1);
        // Sheet 1 goes over alone, so Param has no counterpart in the destination.
        other.InsertAndCopySheets(1, 2, 1, &from.File);
        other.SetActiveSheetIndex(2);
        // The cell's formula is checked first as the reference form. The control's link must then
        // read the same apart from the leading equals sign.
        EXPECT_EQ(other.GetCellValue(1, 1).AsFormula().Text(), u"=#REF!$C$7");
        const std::vector<TSheetControl> copied = GetSheetControls(other);
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].LinkedCell, u"#REF!$C$7");
    }
}

} // namespace
} // namespace zv
