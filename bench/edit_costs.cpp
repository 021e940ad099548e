// Edits and model operations whose cost must stay linear in their count:
// each case runs at n and 8n and prints both times and their ratio (near 8
// when linear, near 64 when every step walks what the earlier ones built).
// The edits are made in memory through the workbook object or the model
// list the loaders fill. Prints figures; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "core/Protection.h"
#include "core/RichString.h"
#include "core/SheetLimits.h"
#include "biff/PageSetupRecords.h"
#include "model/ConditionalFormat.h"
#include "model/DXFRecord.h"
#include "core/ZvFormat.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "model/DataValidation.h"
#include "model/FontRecord.h"
#include "formats/BorderList.h"
#include "model/FormatChanges.h"
#include "model/FormatRecord.h"
#include "model/StyleRecord.h"
#include "model/XFRecord.h"
#include "model/RecordList.h"
#include "model/PageBreaks.h"
#include "model/Selection.h"
#include "model/TableStyles.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxPivots.h"
#include "formulas/StructRefToken.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "openxml/FutureStorage.h"

using namespace zv;

#include "../tests/drawing/EscherFixture.h"
#include "../tests/workbook/WorkbookFixtures.h"
#include "BenchData.h"
#include "EditBench.h"

using namespace zvbench;

namespace {

using TCase = TCostCase;

// n rows of two cells each.
void FillRows(TXlsFile& file, int32_t rows)
{
    for (int32_t r = 1; r <= rows; ++r) {
        file.SetCellValueNumber(r, 1, r, -1);
        file.SetCellValueNumber(r, 2, -r, -1);
    }
}

double DeleteFirstHalfOfRows(int32_t n)
{
    auto file = NewBook();
    FillRows(*file, n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double InsertRowsAtTop(int32_t n)
{
    auto file = NewBook();
    FillRows(*file, n);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double MergeCellsOneByOne(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->MergeCells(1 + 2 * (i / 100), 1 + 3 * (i % 100), 2 + 2 * (i / 100), 2 + 3 * (i % 100));
    return Since(start);
}

double CopyRowsWithMerges(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        file->MergeCells(r, 1, r, 3);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, n, 3), n + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double CopyOneMergedRowManyTimes(int32_t n)
{
    auto file = NewBook();
    file->MergeCells(1, 1, 1, 3);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 3), 2, 1, n, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// HPAGEBREAKS bodies with the breaks in descending order, as the list loads them.
double DescendingPageBreaks(int32_t n)
{
    std::vector<uint8_t> body = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    for (int32_t i = n; i > 0; --i)
        for (uint16_t v : {static_cast<uint16_t>(i), uint16_t{0}, uint16_t{255}})
            body.insert(body.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    const auto start = TClock::now();
    TPageBreakList list(true);
    AddPageBreakRecord(list, body);
    return Since(start);
}

double SelectionRecords(int32_t n)
{
    // Pane 3, active cell A1, one range per record.
    const std::vector<uint8_t> body = {3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const auto start = TClock::now();
    TSheetSelection selection;
    for (int32_t i = 0; i < n; ++i)
        selection.AddSelectionRecord(body);
    return Since(start);
}

double SetCustomProperties(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->SetCustomProperty(Text("Property", i), TCustomPropertyKind::Text, i + 2, u"value");
    return Since(start);
}

double DeleteTableStyles(int32_t n)
{
    TXlsxTableStyleRecordList list;
    for (int32_t i = 0; i < n; ++i)
        list.Add(std::make_unique<TXlsxTableStyleRecord>(Text("Style", i), true, true));
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        list.Delete(list.IndexOf(Text("Style", i)));
    return Since(start);
}

// Conditional-format fills: a background colour and nothing else.
double DistinctConditionalFills(int32_t n)
{
    TDXFRecordList list;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        TRecordPtr<TDXFRecord> dxf = TDXFRecord::Create();
        dxf->FillOptions.Background = true;
        dxf->Fill.BgColor = TExcelColor::FromRgbTint(i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF, 0);
        bool found = false;
        list.AddOrFind(std::move(dxf), found);
    }
    return Since(start);
}

double DeleteRowsWithLinks(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t r = 1; r <= n; ++r)
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double ClearCellsWithLinks(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t r = 1; r <= n; ++r)
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n, 1), TFlxInsertMode::NoneDown);
    return Since(start);
}

// A check box in each of n rows.
std::unique_ptr<TXlsFile> SheetWithBoxes(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        AddCheckbox(*file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, r, 0, 2, 0, r, 200, 3, 0), u"box", 0,
                    TCellAddress(), u"");
    return file;
}

double DeleteRowsWithBoxes(int32_t n)
{
    auto file = SheetWithBoxes(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double ClearCellsOverBoxes(int32_t n)
{
    auto file = SheetWithBoxes(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n + 1, 5), TFlxInsertMode::NoneDown);
    return Since(start);
}

std::unique_ptr<TXlsFile> SheetWithComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCommentText(r, 1, u"note");
    return file;
}

double DeleteRowsWithComments(int32_t n)
{
    auto file = SheetWithComments(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double CopyRangeWithComments(int32_t n)
{
    auto file = SheetWithComments(n);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, n, 1), n + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double CopyRowsHoldingAChart(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    file.SetActiveSheetIndex(2);
    const TClientAnchor at = ListXlsCharts(file, 1).at(0)->Anchor;
    const auto start = TClock::now();
    file.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, 1, at.Row2 + 1, at.Col2 + 1), at.Row2 + 2, 1, n,
                            TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double DeleteSheetsOneByOne(int32_t n)
{
    TXlsFile file;
    file.NewFile(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < 20; ++i) {
        file.SetActiveSheetIndex(1);
        file.DeleteSheets(1);
    }
    return Since(start);
}

double CopySheetNTimes(int32_t n)
{
    auto file = NewBook();
    file->SetCellValueNumber(1, 1, 1, -1);
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, n);
    return Since(start);
}

double CopySheetsFromAnotherFile(int32_t n)
{
    TXlsFile source;
    source.NewFile(n);
    std::vector<int32_t> sheets;
    for (int32_t i = 1; i <= n; ++i)
        sheets.push_back(i);
    auto file = NewBook();
    file->SetActiveSheetName(u"Mine");
    const auto start = TClock::now();
    file->CopySheetsFromFile(sheets, 2, &source);
    return Since(start);
}

double DeletePicturesOneByOne(int32_t n)
{
    auto file = BookOfPictures(n);
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i)
        file->DeleteImage(1);
    return Since(start);
}

// Names "Name0".."Name<n-1>", each for Sheet1!$A$1.
void AddNamesToBook(TXlsFile& file, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i);
        name.Formula = u"Sheet1!$A$1";
        file.AddNamedRange(name);
    }
}

// n names, each added by its own call.
double AddNames(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    AddNamesToBook(*file, n);
    return Since(start);
}

// n names deleted one by one, the last first.
double DeleteNames(int32_t n)
{
    auto file = NewBook();
    AddNamesToBook(*file, n);
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i)
        file->DeleteNamedRange(i);
    return Since(start);
}

double AddConditionalFormats(int32_t n)
{
    const auto start = TClock::now();
    BookOfConditionalFormats(n);
    return Since(start);
}

double DeleteRowsWithConditionalFormats(int32_t n)
{
    auto file = BookOfConditionalFormats(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double AddDataValidations(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), rule);
    return Since(start);
}

double DeleteRowsWithDataValidations(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    for (int32_t r = 1; r <= n; ++r)
        file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), rule);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// A row of n cells, every other one a blank formatted as its column is:
// formatting the row with its cells as the blanks' columns are drops the
// blanks and keeps the others.
double FormatRowOfBlanks(int32_t n)
{
    auto file = NewBook();
    TZvFormat percent = TZvFormat::CreateStandard();
    percent.Format = u"0%";
    TZvFormatChanges mask;
    mask.NumberFormat = true;
    for (int32_t c = 2; c <= n; c += 2)
        file->SetColFormat(c, percent, mask, false);
    const int32_t xf = file->GetColXF(2);
    // The blanks' own format differs from their column's until the row's
    // format makes them repeat it.
    TZvFormat other = percent;
    other.Format = u"0.00%";
    file->SetColFormat(1, other, mask, false);
    const int32_t blankXF = file->GetColXF(1);
    for (int32_t c = 1; c <= n; ++c)
        if (c % 2 == 0)
            file->SetCellXF(1, c, blankXF);
        else
            file->SetCellValueNumber(1, c, c, -1);
    const auto start = TClock::now();
    file->SetRowXF(1, xf, true);
    return Since(start);
}

double AddHyperlinks(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
    return Since(start);
}

double AddComments(int32_t n)
{
    const auto start = TClock::now();
    SheetWithComments(n);
    return Since(start);
}

double AddCheckBoxes(int32_t n)
{
    const auto start = TClock::now();
    SheetWithBoxes(n);
    return Since(start);
}

// n pictures, each deleted after reading the count and the picture left
// at the same place.
double DeletePicturesReadingBetween(int32_t n)
{
    auto file = BookOfPictures(n);
    std::vector<uint8_t> bytes;
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i) {
        file->GetImage(file->GetImageCount(), bytes);
        file->DeleteImage(1);
        if (i > 1)
            file->GetImage(1, bytes);
    }
    return Since(start);
}

double ReadEveryPicture(int32_t n)
{
    auto file = BookOfPictures(n);
    std::vector<uint8_t> bytes;
    const auto start = TClock::now();
    for (int32_t i = 1; i <= file->GetImageCount(); ++i)
        file->GetImage(i, bytes);
    return Since(start);
}

double AddPictures(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    AddPicturesApart(*file, n);
    return Since(start);
}

double AddShapes(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    AddShapesApart(*file, n);
    return Since(start);
}

double DeleteObjectsOneByOne(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        DeleteObject(*file, 1);
    return Since(start);
}

// n shapes, each named after it was added.
double NameObjects(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        SetObjectName(*file, i + 1, u"", Text("Shape", i));
    return Since(start);
}

// n named shapes deleted one by one through their "@NAME" paths.
double DeleteObjectsByName(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    for (int32_t i = 0; i < n; ++i)
        SetObjectName(*file, i + 1, u"", Text("Shape", i));
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        DeleteObjectByPath(*file, 1, u"@" + Text("Shape", i));
    return Since(start);
}

// n merged ranges, unmerged one by one, then merged again.
double UnmergeAndMergeAgain(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        file->MergeCells(r, 1, r, 3);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->UnmergeCells(r, 1, r, 3);
    for (int32_t r = 1; r <= n; ++r)
        file->MergeCells(r, 1, r, 3);
    return Since(start);
}

double SetCellFormatOneByOne(int32_t n)
{
    auto file = NewBook();
    FillRows(*file, n);
    TZvFormat percent = TZvFormat::CreateStandard();
    percent.Format = u"0%";
    TZvFormatChanges mask;
    mask.NumberFormat = true;
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellFormat(r, 1, percent, mask);
    return Since(start);
}

// The time SetRangeFormat takes to give rows x cols cells from A1 a
// percent number format.
double TimeRangeAsPercent(TXlsFile& file, int32_t rows, int32_t cols)
{
    TZvFormat percent = TZvFormat::CreateStandard();
    percent.Format = u"0%";
    TZvFormatChanges mask;
    mask.NumberFormat = true;
    const auto start = TClock::now();
    file.SetRangeFormat(1, 1, rows, cols, percent, mask, false);
    return Since(start);
}

double SetRangeFormatOverRows(int32_t n)
{
    auto file = NewBook();
    FillRows(*file, n);
    return TimeRangeAsPercent(*file, n, 2);
}

double DeleteHyperlinksOneByOne(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t r = 1; r <= n; ++r)
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r)
        file->DeleteHyperlink(1);
    return Since(start);
}

double DeleteCommentsOneByOne(int32_t n)
{
    auto file = SheetWithComments(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->DeleteComment(r, 1);
    return Since(start);
}

double DeleteConditionalFormatsOneByOne(int32_t n)
{
    auto file = BookOfConditionalFormats(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->DeleteConditionalFormat(1);
    return Since(start);
}

double MoveRowsHoldingComments(int32_t n)
{
    auto file = SheetWithComments(n);
    const auto start = TClock::now();
    file->MoveRange(TXlsCellRange::Create(1, 1, n, 2), n + 5, 3, TFlxInsertMode::NoneDown);
    return Since(start);
}

double AnchorEveryObject(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        file->SetObjectAnchor(i, u"", TClientAnchor::Create(TZvAnchorType::MoveAndResize, 2 * i, 0, 3, 0, 2 * i + 1, 0, 4, 0));
    return Since(start);
}

double ImagePropertiesOfEach(int32_t n)
{
    auto file = BookOfPictures(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        file->GetImageProperties(i);
    return Since(start);
}

double AddComboBoxes(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        AddComboBox(*file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, r, 0, 2, 0, r, 200, 3, 0), u"",
                    TCellAddress(), TCellAddressRange::Empty(), 0);
    return Since(start);
}

// n empty sheets, each inserted at the front by its own call.
double InsertSheetsAtTheFront(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopySheets(0, 1, 1);
    return Since(start);
}

double AppendRecords(int32_t n)
{
    const auto start = TClock::now();
    TMiscRecordList list;
    for (int32_t i = 0; i < n; ++i)
        list.Add(MakeRecord<TxBaseRecord>(0x7777, std::vector<uint8_t>()));
    return Since(start);
}

// One call deleting the first half of a book of n sheets.
double DeleteHalfOfTheSheets(int32_t n)
{
    TXlsFile file;
    file.NewFile(n);
    file.SetActiveSheetIndex(1);
    const auto start = TClock::now();
    file.DeleteSheets(n / 2);
    return Since(start);
}

// One rule on every other row: ranges that cannot join into one.
double AddDataValidationsApart(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->AddDataValidation(TXlsCellRange::Create(2 * r, 1, 2 * r, 1), rule);
    return Since(start);
}

// n rows whose cells each have a font of their own: every cell's format
// becomes a new one.
double SetRangeFormatOverDistinctFonts(int32_t n)
{
    auto file = NewBook();
    FillRows(*file, n);
    for (int32_t r = 1; r <= n; ++r) {
        TZvFormat own = TZvFormat::CreateStandard();
        own.Font.Name = Text("Font", r);
        own.Font.Size = 200;
        file->SetCellXF(r, 1, file->AddFormat(own));
    }
    return TimeRangeAsPercent(*file, n, 1);
}

// One rule on every other row of 2n rows, then cleared from the first n rows.
double ClearValidationsApart(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    for (int32_t r = 1; r <= n; ++r)
        file->AddDataValidation(TXlsCellRange::Create(2 * r, 1, 2 * r, 1), rule);
    const auto start = TClock::now();
    file->ClearDataValidationRange(TXlsCellRange::Create(1, 1, n, 1));
    return Since(start);
}

// n fonts of distinct names handed from one list to another.
double TakeOverFonts(int32_t n)
{
    TFontRecordList source, target;
    target.AddFont(TZvFont::CreateDefault());
    for (int32_t i = 0; i < n; ++i) {
        TZvFont font = TZvFont::CreateDefault();
        font.Name = Text("Font", i);
        source.AddFont(font);
    }
    const auto start = TClock::now();
    target.TakeOverFonts(source);
    return Since(start);
}

struct TTables {
    TFontRecordList Fonts;
    TFormatRecordList Formats;
    TStyleRecordList Styles;
    TXFRecordList StyleXFs;
    TXFRecordList CellXFs;
    TBorderList Borders;
    TPatternList Patterns;
    TCellFormatTables Tables{Fonts, Formats, Styles, StyleXFs, CellXFs, Borders, Patterns};

    TTables() { Patterns.EnsureDefaultFills(); }
};

// n XFs moved into another workbook's tables.
double ImportXFs(int32_t n)
{
    TTables source, target;
    source.Borders.AddBorder(TZvBorders::CreateDefault());
    for (int32_t i = 0; i < n; ++i)
        source.CellXFs.Add(TXFRecord::CreateFromValues(false, i % 7, 0, 0, 0, 0));
    const auto start = TClock::now();
    target.CellXFs.ImportFrom(source.CellXFs, 2, source.Tables, target.Tables);
    return Since(start);
}

// The first sheet of a book of n filled rows copied into another book.
double CopySheetOfRowsIntoAnotherBook(int32_t n)
{
    auto source = NewBook();
    FillRows(*source, n);
    auto file = NewBook();
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, 1, source.get());
    return Since(start);
}

// Rules on the first n rows of column A, each its own (a title of its own).
void AddOwnRules(TXlsFile& file, int32_t n)
{
    const TDataValidationInfo rule = WholeNumberRule();
    for (int32_t r = 1; r <= n; ++r) {
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        file.AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), own);
    }
}

// A sheet holding one rule on every other row of 2n rows, n rules on
// other columns and n hyperlinks and conditional formats, copied into
// another book.
double CopySheetOfRulesIntoAnotherBook(int32_t n)
{
    auto source = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    THyperLink link;
    link.Text = u"https://example.com/";
    auto format = RedFontRule(u"TRUE");
    for (int32_t r = 1; r <= n; ++r) {
        source->AddDataValidation(TXlsCellRange::Create(2 * r, 1, 2 * r, 1), rule);
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        source->AddDataValidation(TXlsCellRange::Create(r, 2, r, 2), own);
        source->AddHyperlink(TXlsCellRange::Create(r, 3, r, 3), link);
        source->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 4, r, 4)}, {format}, false));
    }
    auto file = NewBook();
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, 1, source.get());
    return Since(start);
}

// One rule on every other row of 2n rows, n rules of their own beside
// them; the first half of the rows deleted.
double DeleteRowsWithValidationsApart(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    for (int32_t r = 1; r <= n; ++r) {
        file->AddDataValidation(TXlsCellRange::Create(2 * r, 1, 2 * r, 1), rule);
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        file->AddDataValidation(TXlsCellRange::Create(2 * r, 2, 2 * r, 2), own);
    }
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n, 2), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n rules of their own, one per row.
double AddDistinctValidations(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r) {
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), own);
    }
    return Since(start);
}

// Borders round and inside n filled rows of two cells.
double SetRangeBordersOverRows(int32_t n)
{
    auto file = NewBook();
    FillRows(*file, n);
    TZvFormat boxed = TZvFormat::CreateStandard();
    for (TZvOneBorder* side : {&boxed.Borders.Left, &boxed.Borders.Right, &boxed.Borders.Top, &boxed.Borders.Bottom})
        side->Style = 1;
    TZvFormatChanges mask;
    mask.Borders = TDxfBorderOptions::CreateAll(true);
    double total = 0;
    for (const bool exterior : {false, true}) {
        const auto start = TClock::now();
        file->SetRangeFormat(1, 1, n, 2, boxed, mask, exterior);
        total += Since(start);
    }
    return total;
}


// n rules of their own, one per row; the rule of each cell read back.
double ReadValidationOfEachCell(int32_t n)
{
    auto file = NewBook();
    AddOwnRules(*file, n);
    const auto start = TClock::now();
    TXlsCellRange range;
    for (int32_t r = 1; r <= n; ++r)
        for (int32_t c = 1; c <= 2; ++c)
            file->GetDataValidation(r, c, range);
    return Since(start);
}

// n cell XFs of their own, found once, then removed one by one from the back.
double RemoveXFsOneByOne(int32_t n)
{
    TTables tables;
    for (int32_t i = 0; i < n; ++i)
        tables.CellXFs.Add(TXFRecord::CreateFromValues(false, 0, i, 0, 0, 0));
    int32_t found = -1;
    tables.CellXFs.FindXF(*tables.CellXFs.GetXF(0), found);
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i)
        tables.CellXFs.Delete(i);
    return Since(start);
}

// A rule of its own added on the second sheet after each row inserted at
// the top of the first: the edit reads the second sheet's rules.
double AddValidationsBetweenEditsOfAnotherSheet(int32_t n)
{
    TXlsFile file;
    file.NewFile(2);
    const TDataValidationInfo rule = WholeNumberRule();
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r) {
        file.SetActiveSheetIndex(1);
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        file.SetActiveSheetIndex(2);
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        file.AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), own);
    }
    return Since(start);
}

// n names and n formulas of cells using none of them; the names deleted
// one by one.
double DeleteNamesBesideFormulas(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i);
        name.Formula = u"Sheet1!$A$1";
        file->AddNamedRange(name);
        file->SetCellFormula(i + 1, 2, u"=A1+1", -1);
    }
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i)
        file->DeleteNamedRange(i);
    return Since(start);
}

// n rules of their own, one per row, cleared one by one.
double ClearValidationsOneByOne(int32_t n)
{
    auto file = NewBook();
    AddOwnRules(*file, n);
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r)
        file->ClearDataValidationRange(TXlsCellRange::Create(r, 1, r, 1));
    return Since(start);
}

// n names, each given a new formula by its own call.
double ModifyNames(int32_t n)
{
    auto file = NewBook();
    AddNamesToBook(*file, n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i - 1);
        name.Formula = u"Sheet1!$B$2";
        file->ModifyNamedRange(i, name);
    }
    return Since(start);
}

double AddTables(int32_t n)
{
    const auto start = TClock::now();
    BookOfTables(n);
    return Since(start);
}

double DeleteTablesOneByOne(int32_t n)
{
    auto file = BookOfTables(n);
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i)
        file->DeleteTable(Text("Table", i));
    return Since(start);
}

// n names deleted one by one, the last first, beside n holders of the kind
// the builder adds; none of them names a name.
double DeleteNamesBeside(int32_t n, const std::function<void(TXlsFile&, int32_t)>& addHolders)
{
    auto file = NewBook();
    AddNamesToBook(*file, n);
    addHolders(*file, n);
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i)
        file->DeleteNamedRange(i);
    return Since(start);
}

double DeleteNamesBesideValidations(int32_t n)
{
    return DeleteNamesBeside(n, [](TXlsFile& file, int32_t count) {
        AddOwnRules(file, count);
    });
}

double DeleteNamesBesideConditionalFormats(int32_t n)
{
    return DeleteNamesBeside(n, [](TXlsFile& file, int32_t count) {
        auto rule = RedFontRule(u"$B$1>0");
        for (int32_t r = 1; r <= count; ++r)
            file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 1, r, 1)}, {rule}, false));
    });
}

// Check boxes, each linked to a cell: a formula in each object.
double DeleteNamesBesideObjects(int32_t n)
{
    return DeleteNamesBeside(n, [](TXlsFile& file, int32_t count) {
        for (int32_t r = 1; r <= count; ++r)
            AddCheckbox(file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, r, 0, 2, 0, r, 200, 3, 0), u"box", 0,
                        TCellAddress::Create(r, 5), u"");
    });
}

double DeleteNamesBesideTables(int32_t n)
{
    return DeleteNamesBeside(n, [](TXlsFile& file, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            TTableDefinition table;
            table.Name = Text("Table", i);
            table.Range = TXlsCellRange::Create(3 * i + 1, 1, 3 * i + 3, 2);
            file.AddTable(table);
        }
    });
}

// n tables, each given a new range by its own call.
double ResizeEveryTable(int32_t n)
{
    auto file = BookOfTables(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        TTableDefinition table;
        table.Name = Text("Table", i);
        table.Range = TXlsCellRange::Create(3 * i + 1, 1, 3 * i + 2, 2);
        file->SetTable(table);
    }
    return Since(start);
}

// n tables, each renamed by its own call.
double RenameEveryTable(int32_t n)
{
    auto file = BookOfTables(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->RenameTable(Text("Table", i), Text("Renamed", i));
    return Since(start);
}

// A sheet of n formulas naming it from another sheet and n names of it,
// renamed once.
double RenameSheetNamedByFormulas(int32_t n)
{
    auto file = NewBook();
    file->InsertAndCopySheets(0, 2, 1);
    file->SetActiveSheetIndex(2);
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellFormula(r, 1, u"=Sheet1!A" + Text("", r) + u"+1", -1);
    for (int32_t i = 0; i < n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i);
        name.Formula = u"Sheet1!$A$" + Text("", i + 1);
        file->AddNamedRange(name);
    }
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    file->SetActiveSheetName(u"Renamed");
    return Since(start);
}

// n rows holding rules of their own and conditional formats, moved down
// past their height.
double MoveRowsHoldingRules(int32_t n)
{
    auto file = NewBook();
    const TDataValidationInfo rule = WholeNumberRule();
    auto format = RedFontRule(u"TRUE");
    for (int32_t r = 1; r <= n; ++r) {
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), own);
        file->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 2, r, 2)}, {format}, false));
    }
    const auto start = TClock::now();
    file->MoveRange(TXlsCellRange::Create(1, 1, n, 2), n + 5, 3, TFlxInsertMode::NoneDown);
    return Since(start);
}

// n rows holding rules of their own, copied below them in one call.
double CopyRowsHoldingValidations(int32_t n)
{
    auto file = NewBook();
    AddOwnRules(*file, n);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, n, 1), n + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n merges, each of two columns of its own row; the first column deleted.
double DeleteColumnHoldingMerges(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        file->MergeCells(r, 1 + r % 3, r, 2 + r % 3);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n, 1), TFlxInsertMode::ShiftColRight);
    return Since(start);
}

// One formula copied down n rows (the copies share it), then each cell
// given a value of its own.
double OverwriteCopiedFormulas(int32_t n)
{
    auto file = NewBook();
    file->SetCellFormula(1, 2, u"=A1*2", -1);
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 2, 1, 2), 2, 2, n - 1, TFlxInsertMode::NoneDown);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellValueNumber(r, 2, r, -1);
    return Since(start);
}

// n comments and hyperlinks moved to another sheet by copying their rows
// there and deleting them here.
double CopyCommentsAndLinksToAnotherSheet(int32_t n)
{
    auto file = SheetWithComments(n);
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t r = 1; r <= n; ++r)
        file->AddHyperlink(TXlsCellRange::Create(r, 2, r, 2), link);
    file->InsertAndCopySheets(0, 2, 1);
    auto other = NewBook();
    const auto start = TClock::now();
    other->InsertAndCopySheets(1, 2, 1, file.get());
    return Since(start);
}

// A sheet of n tables, n rules of their own and n conditional formats,
// copied in the same book.
double CopySheetHoldingTablesAndRules(int32_t n)
{
    auto file = BookOfTables(n);
    const TDataValidationInfo rule = WholeNumberRule();
    auto format = RedFontRule(u"TRUE");
    for (int32_t r = 1; r <= n; ++r) {
        TDataValidationInfo own = rule;
        own.ErrorTitle = Text("Rule", r);
        file->AddDataValidation(TXlsCellRange::Create(r, 4, r, 4), own);
        file->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 5, r, 5)}, {format}, false));
    }
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, 1);
    return Since(start);
}

// --- Sheet, column, page and string edits -----------------------------------

double RenameEverySheet(int32_t n)
{
    auto file = NewBookOfSheets(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

double SelectEverySheet(int32_t n)
{
    auto file = NewBookOfSheets(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s)
        file->SetSheetSelected(s, true);
    for (int32_t s = 1; s <= n; ++s)
        file->SetActiveSheetIndex(s);
    return Since(start);
}

double PageBreaksOneByOne(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i) {
        file->InsertHPageBreak(2 * i, false);
        file->InsertVPageBreak(1 + i % 16000, false);
    }
    for (int32_t i = 1; i <= n; i += 2)
        file->DeleteHPageBreak(2 * i);
    return Since(start);
}

double RichStringsOneByOne(int32_t n)
{
    auto file = NewBook();
    TZvFont arial = TZvFont::CreateDefault();
    arial.Name = u"Arial";
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const std::u16string text = Text("rich text ", i);
        file->SetCellValueRich(i + 1, 1,
                               TRichString::CreateWithRuns(text, {TRTFRun::Create(0, arial),
                                                                  TRTFRun::Create(4, TZvFont::CreateDefault())}),
                               -1);
        file->SetCellValueText(i + 1, 2, Text("plain ", i), -1);
    }
    return Since(start);
}

double ColumnSettingsOneByOne(int32_t n)
{
    auto file = NewBook();
    TZvFormat percent = TZvFormat::CreateStandard();
    percent.Format = u"0%";
    TZvFormatChanges mask;
    mask.NumberFormat = true;
    const int32_t columns = std::min(n, MaxColumn() + 1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = 1 + i % columns;
        file->SetColWidth(c, 1000 + i % 3000);
        file->SetColFormat(c, percent, mask, false);
        file->SetColHidden(c, i % 2 == 0);
    }
    return Since(start);
}

// n columns of cells and widths, copied once to their right.
double CopyColumns(int32_t n)
{
    auto file = NewBook();
    for (int32_t c = 1; c <= n; ++c) {
        file->SetCellValueNumber(1, c, c, -1);
        file->SetColWidth(c, 1000 + c);
    }
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, n), 1, n + 1, 1, TFlxInsertMode::ShiftColRight);
    return Since(start);
}

double DeleteHalfOfTheColumns(int32_t n)
{
    auto file = NewBook();
    for (int32_t c = 1; c <= n; ++c) {
        file->SetCellValueNumber(1, c, c, -1);
        file->SetColWidth(c, 1000 + c);
    }
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, 1, n / 2), TFlxInsertMode::ShiftColRight);
    return Since(start);
}

double DeleteCustomPropertiesOneByOne(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->SetCustomProperty(Text("Property", i), TCustomPropertyKind::Text, i + 2, u"value");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->SetCustomProperty(Text("Property", i), TCustomPropertyKind::Text, i + 2, u"");
    return Since(start);
}

double AutoFilterOnEverySheet(int32_t n)
{
    auto file = NewBookOfSheets(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetAutoFilter(1, 1, 3);
    }
    for (int32_t s = 1; s <= n; s += 2) {
        file->SetActiveSheetIndex(s);
        file->RemoveAutoFilter();
    }
    return Since(start);
}

double PrintAreaOnEverySheet(int32_t n)
{
    auto file = NewBookOfSheets(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        TXlsFile::TNamedRangeText name;
        name.Name = u"Print_Area";
        name.SheetIndex = s;
        name.RangeSheet = s;
        name.FirstRow = 1;
        name.FirstCol = 1;
        name.LastRow = 20;
        name.LastCol = 5;
        file->AddNamedRange(name);
    }
    return Since(start);
}

double ProtectedRangesOneByOne(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        TProtectedRange range;
        range.Name = Text("Range", i);
        range.Ranges.push_back(TXlsCellRange::Create(i + 1, 1, i + 1, 2));
        file->AddProtectedRange(range);
    }
    while (file->GetProtectedRangeCount() > n / 2)
        file->DeleteProtectedRange(1);
    return Since(start);
}

double SelectionOfManyRanges(int32_t n)
{
    auto file = NewBook();
    std::vector<TXlsCellRange> ranges;
    for (int32_t i = 0; i < n; ++i)
        ranges.push_back(TXlsCellRange::Create(2 * i + 1, 1, 2 * i + 1, 2));
    const auto start = TClock::now();
    file->SetSelection(ranges);
    return Since(start);
}

double NamedStylesOneByOne(int32_t n)
{
    auto file = NewBook();
    TZvFormat format = TZvFormat::CreateStandard();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        format.Format = Text("0.00\"", i) + u"\"";
        file->SetStyle(Text("Style", i), format);
    }
    for (int32_t i = 0; i < n; i += 2)
        file->DeleteStyle(Text("Style", i));
    return Since(start);
}

// A sheet of n tables alone, copied in the same book.
double CopySheetOfTables(int32_t n)
{
    auto file = BookOfTables(n);
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, 1);
    return Since(start);
}

// One table whose columns n formulas of another sheet name; a SetTable
// gives it another range and a third column.
double SetTableNamedByFormulas(int32_t n)
{
    auto file = NewBook();
    file->InsertAndCopySheets(0, 2, 1);
    TTableDefinition table;
    table.Name = u"Data";
    table.Range = TXlsCellRange::Create(1, 1, n + 1, 2);
    table.AddColumn({u"Name", 1});
    table.AddColumn({u"Value", 2});
    file->AddTable(table);
    file->SetActiveSheetIndex(2);
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellFormula(r, 1, u"=SUM(Data[Value])+" + Text("", r), -1);
    table.Range = TXlsCellRange::Create(1, 1, n + 1, 3);
    table.AddColumn({u"More", 3});
    const auto start = TClock::now();
    file->SetTable(table);
    return Since(start);
}

// A table of n rows, each row's cell naming its own row of a column; the
// table is renamed, then every formula read back.
double ReadThisRowReferencesAfterARename(int32_t n)
{
    auto file = NewBook();
    TTableDefinition table;
    table.Name = u"Data";
    table.Range = TXlsCellRange::Create(1, 1, n + 1, 2);
    table.AddColumn({u"Name", 1});
    table.AddColumn({u"Value", 2});
    file->AddTable(table);
    for (int32_t r = 2; r <= n + 1; ++r)
        file->SetCellFormula(r, 2, u"=Data[[#This Row],[Name]]*2", -1);
    const auto start = TClock::now();
    file->RenameTable(u"Data", u"Renamed");
    size_t length = 0;
    for (int32_t r = 2; r <= n + 1; ++r)
        length += file->GetCellValue(r, 2).AsFormula().Text().size();
    return length > 0 ? Since(start) : 0;
}

// A sheet of n tables deleted.
double DeleteSheetOfTables(int32_t n)
{
    auto file = BookOfTables(n);
    file->InsertAndCopySheets(0, 2, 1);
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    file->DeleteSheets(1);
    return Since(start);
}

// n tables, each named by a formula of another sheet, each renamed by
// its own call.
double RenameEveryNamedTable(int32_t n)
{
    auto file = BookOfTables(n);
    file->InsertAndCopySheets(0, 2, 1);
    file->SetActiveSheetIndex(2);
    for (int32_t i = 0; i < n; ++i)
        file->SetCellFormula(i + 1, 1, u"=ROWS(" + Text("Table", i) + u"[#All])", -1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->RenameTable(Text("Table", i), Text("Renamed", i));
    return Since(start);
}


// n sheets, the first holding rules (one naming the second sheet), each
// sheet renamed by its own call.
double RenameEverySheetBesideRules(int32_t n)
{
    auto file = NewBookOfSheets(n);
    file->SetActiveSheetIndex(1);
    for (const char16_t* text : {u"Sheet2!$A$1>0", u"$B$1>0"})
        file->AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)}, {std::make_shared<TConditionalExpressionRule>(text, 1, false)}, false));
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// n tables, each named by a link of its own chart (n charts on one sheet),
// each renamed by its own call.
double RenameTablesNamedByCharts(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    file.SetActiveSheetIndex(1);
    for (int32_t i = 0; i < n; ++i) {
        TTableDefinition table;
        table.Name = Text("Table", i);
        table.Range = TXlsCellRange::Create(3 * i + 101, 10, 3 * i + 103, 11);
        file.AddTable(table);
    }
    file.SetActiveSheetIndex(2);
    const TClientAnchor at = ListXlsCharts(file, 1).at(0)->Anchor;
    file.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, 1, at.Row2 + 1, at.Col2 + 1), at.Row2 + 2, 1, n - 1,
                            TFlxInsertMode::ShiftRowDown);
    const std::vector<TWorkbookChartPtr> charts = ListXlsCharts(file, 1);
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(charts.size()); ++i)
        file.GetChart(i + 1, u"")->SetSeriesLink(0, 1, u"=" + Text("Table", i) + u"[Column1]");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file.RenameTable(Text("Table", i), Text("Renamed", i));
    return Since(start);
}

// A print area on each of n sheets, then each deleted.
double DeletePrintAreaOfEverySheet(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        TXlsFile::TNamedRangeText name;
        name.Name = u"Print_Area";
        name.SheetIndex = s;
        name.RangeSheet = s;
        name.FirstRow = name.FirstCol = 1;
        name.LastRow = 20;
        name.LastCol = 5;
        file->AddNamedRange(name);
    }
    const auto start = TClock::now();
    for (int32_t i = file->GetNamedRangeCount(); i >= 1; --i)
        file->DeleteNamedRange(i);
    return Since(start);
}

// n sheets, each with a validation list and a link into the next sheet and
// a name of its own; each sheet renamed by its own call.
double RenameEverySheetNamedByRulesAndLinks(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        const std::u16string next = Text("Sheet", s % n + 1);
        TDataValidationInfo rule;
        rule.Kind = 3;
        rule.FirstFormula = u"=" + next + u"!$A$1:$A$3";
        file->AddDataValidation(TXlsCellRange::Create(1, 1, 1, 1), rule);
        THyperLink link;
        link.LinkType = THyperLinkType::CurrentWorkbook;
        link.TextMark = next + u"!A1";
        file->AddHyperlink(TXlsCellRange::Create(2, 1, 2, 1), link);
        TXlsFile::TNamedRangeText name;
        name.Name = u"Local";
        name.SheetIndex = s;
        name.Formula = next + u"!$B$1";
        file->AddNamedRange(name);
    }
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// The sheet holding a chart copied n times; each copy renamed.
double RenameEverySheetHoldingAChart(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    file.InsertAndCopySheets(2, 3, n);
    const auto start = TClock::now();
    for (int32_t s = 3; s < 3 + n; ++s) {
        file.SetActiveSheetIndex(s);
        file.SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// n sheets, each holding a rule that names the next sheet, each renamed.
double RenameEverySheetNamedByRules(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)},
            {std::make_shared<TConditionalExpressionRule>(Text("Sheet", s % n + 1) + u"!$A$1>0", 1, false)}, false));
    }
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// n sheets, each the source of a pivot cache, each renamed.
double RenameEverySheetHoldingAPivotSource(int32_t n)
{
    auto file = NewBookOfSheets(n);
    TWorkbookGlobals& globals = *file->Workbook().Globals;
    for (int32_t s = 1; s <= n; ++s) {
        auto cache = std::make_unique<TXlsxPivotCache>();
        cache->CacheId = s;
        TXlsxPivotRecord record;
        record.Source = std::make_unique<TCacheSource>();
        record.Source->Type = u"worksheet";
        record.Source->Worksheet = std::make_unique<TWorksheetSource>();
        record.Source->Worksheet->Sheet = Text("Sheet", s);
        record.Source->Worksheet->Range = TXlsCellRange::Create(0, 0, 9, 2);
        cache->Records.push_back(std::move(record));
        globals.PivotCaches.Add(std::move(cache));
    }
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}
// n breaks each way, deleted one by one from the first, asking between.
double DeletePageBreaksOneByOne(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 1; i <= n; ++i) {
        file->InsertHPageBreak(i, false);
        file->InsertVPageBreak(1 + i % 16000, false);
    }
    file->GetHPageBreakCount();
    file->GetVPageBreakCount();
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i) {
        file->DeleteHPageBreak(i);
        file->DeleteVPageBreak(1 + i % 16000);
        if (file->HasHPageBreak(i))
            std::abort();
    }
    return Since(start);
}

// n comments deleted from the last row up, between every other row.
double DeleteCommentsFromTheLast(int32_t n)
{
    auto file = SheetWithComments(n);
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; r -= 2)
        file->DeleteComment(r, 1);
    for (int32_t r = n - 1; r >= 1; r -= 2)
        file->DeleteComment(r, 1);
    return Since(start);
}

double DeletePicturesFromTheMiddle(int32_t n)
{
    auto file = BookOfPictures(n);
    std::vector<uint8_t> bytes;
    const auto start = TClock::now();
    for (int32_t left = n; left >= 1; --left) {
        file->DeleteImage(left / 2 + 1);
        if (left > 1)
            file->GetImage(left / 2, bytes);
    }
    return Since(start);
}

double DeleteObjectsFromTheMiddle(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    const auto start = TClock::now();
    for (int32_t left = n; left >= 1; --left)
        DeleteObject(*file, left / 2 + 1);
    return Since(start);
}

// Positions from a fixed-seed generator, the same on every platform.
uint32_t NextBenchRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

double DeleteObjectsAtRandom(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    uint32_t state = 12345;
    const auto start = TClock::now();
    for (int32_t left = n; left >= 1; --left)
        DeleteObject(*file, static_cast<int32_t>(NextBenchRandom(state) % static_cast<uint32_t>(left)) + 1);
    return Since(start);
}

} // namespace

// n names, each used by a holder the builder adds for it (index i of
// Name<i>); the names deleted one by one, the last first.
double DeleteNamesEachInUse(int32_t n, const std::function<void(TXlsFile&, int32_t)>& addUser)
{
    auto file = NewBook();
    AddNamesToBook(*file, n);
    for (int32_t i = 0; i < n; ++i)
        addUser(*file, i);
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i)
        file->DeleteNamedRange(i);
    return Since(start);
}

double DeleteNamesUsedByFormulas(int32_t n)
{
    return DeleteNamesEachInUse(n, [](TXlsFile& file, int32_t i) {
        file.SetCellFormula(i + 1, 2, u"=" + Text("Name", i) + u"+1", -1);
    });
}

double DeleteNamesUsedByValidations(int32_t n)
{
    return DeleteNamesEachInUse(n, [](TXlsFile& file, int32_t i) {
        TDataValidationInfo rule = WholeNumberRule();
        rule.FirstFormula = u"=" + Text("Name", i);
        rule.ErrorTitle = Text("Rule", i);
        file.AddDataValidation(TXlsCellRange::Create(i + 1, 1, i + 1, 1), rule);
    });
}

double DeleteNamesUsedByConditionalFormats(int32_t n)
{
    return DeleteNamesEachInUse(n, [](TXlsFile& file, int32_t i) {
        auto rule = RedFontRule(Text("Name", i) + u">0");
        file.AddConditionalFormat(
            TConditionalFormat::Create({TXlsCellRange::Create(i + 1, 1, i + 1, 1)}, {rule}, false));
    });
}

// n names, each used by a cell formula, each given a new formula by its
// own call.
double ModifyNamesUsedByFormulas(int32_t n)
{
    auto file = NewBook();
    AddNamesToBook(*file, n);
    for (int32_t i = 0; i < n; ++i)
        file->SetCellFormula(i + 1, 2, u"=" + Text("Name", i) + u"+1", -1);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i - 1);
        name.Formula = u"Sheet1!$B$2";
        file->ModifyNamedRange(i, name);
    }
    return Since(start);
}

// n sheets, each named by a data validation and a hyperlink of the first
// sheet; each renamed.
double RenameEverySheetNamedByValidationsAndLinks(int32_t n)
{
    auto file = NewBookOfSheets(n + 1);
    file->SetActiveSheetIndex(1);
    for (int32_t s = 2; s <= n + 1; ++s) {
        TDataValidationInfo rule;
        rule.Kind = 3;
        rule.FirstFormula = u"=" + Text("Sheet", s) + u"!$A$1:$A$3";
        rule.ErrorTitle = Text("Rule", s);
        file->AddDataValidation(TXlsCellRange::Create(s, 1, s, 1), rule);
        THyperLink link;
        link.LinkType = THyperLinkType::CurrentWorkbook;
        link.TextMark = Text("Sheet", s) + u"!A1";
        file->AddHyperlink(TXlsCellRange::Create(s, 2, s, 2), link);
    }
    const auto start = TClock::now();
    for (int32_t s = 2; s <= n + 1; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// n sheets, each with a local name and a rule naming the next sheet's
// local name by its sheet; one workbook name deleted, which reads every
// holder once.
double DeleteANameBesideRulesNamingLocalNames(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        TXlsFile::TNamedRangeText name;
        name.Name = u"Local";
        name.SheetIndex = s;
        name.Formula = Text("Sheet", s) + u"!$B$1";
        file->AddNamedRange(name);
        auto rule = RedFontRule(Text("Sheet", s % n + 1) + u"!Local>0");
        file->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 1, 1)}, {rule}, false));
    }
    TXlsFile::TNamedRangeText gone;
    gone.Name = u"Gone";
    gone.Formula = u"Sheet1!$A$1";
    const int32_t index = file->AddNamedRange(gone);
    const auto start = TClock::now();
    file->DeleteNamedRange(index);
    return Since(start);
}

// n names, each used by a cell formula, each defined again by AddNamedRange.
double AddNamesAgainUsedByFormulas(int32_t n)
{
    auto file = NewBook();
    AddNamesToBook(*file, n);
    for (int32_t i = 0; i < n; ++i)
        file->SetCellFormula(i + 1, 2, u"=" + Text("Name", i) + u"+1", -1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i);
        name.Formula = u"Sheet1!$C$3";
        file->AddNamedRange(name);
    }
    return Since(start);
}

// n names given as text, one call each.
double AddNamesFromText(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->AddNamedRangeFromText(Text("Name", i) + u" =Sheet1!$A$1", 0, 0);
    return Since(start);
}

// n sheets, each with a local name of the text a workbook name has and a
// rule using it; the local names deleted one by one.
double DeleteLocalNamesBesideAWorkbookName(int32_t n)
{
    auto file = NewBookOfSheets(n);
    TXlsFile::TNamedRangeText global;
    global.Name = u"Rate";
    global.Formula = u"Sheet1!$A$1";
    file->AddNamedRange(global);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        TXlsFile::TNamedRangeText name;
        name.Name = u"Rate";
        name.SheetIndex = s;
        name.Formula = Text("Sheet", s) + u"!$B$1";
        file->AddNamedRange(name);
        auto rule = RedFontRule(u"Rate>0");
        file->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 1, 1)}, {rule}, false));
    }
    const auto start = TClock::now();
    for (int32_t s = n; s >= 1; --s)
        file->DeleteNamedRange(file->FindNamedRange(u"Rate", s));
    return Since(start);
}

// n named styles, each renamed.
double RenameStyles(int32_t n)
{
    auto file = NewBook();
    TZvFormat format = TZvFormat::CreateStandard();
    for (int32_t i = 0; i < n; ++i) {
        format.Format = Text("0.00\"", i) + u"\"";
        file->SetStyle(Text("Style", i), format);
    }
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->RenameStyle(Text("Style", i), Text("Renamed", i));
    return Since(start);
}

// n named styles with four cell formats based on each.
std::unique_ptr<TXlsFile> StylesWithCellFormats(int32_t n)
{
    auto file = NewBook();
    TZvFormat style = TZvFormat::CreateStandard();
    for (int32_t i = 0; i < n; ++i) {
        style.Format = Text("0.00\"", i) + u"\"";
        file->SetStyle(Text("Style", i), style);
        TZvFormat cell = file->GetStyleFormat(Text("Style", i), true);
        for (int32_t k = 0; k < 4; ++k) {
            cell.HAlignment = k;
            file->AddFormat(cell);
        }
    }
    return file;
}

double DeleteStylesBesideCellFormats(int32_t n)
{
    auto file = StylesWithCellFormats(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->DeleteStyle(Text("Style", i));
    return Since(start);
}

double SetStylesAgainBesideCellFormats(int32_t n)
{
    auto file = StylesWithCellFormats(n);
    TZvFormat style = TZvFormat::CreateStandard();
    style.Font.Size = 240;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        style.Format = Text("#,##0.0\"", i) + u"\"";
        file->SetStyle(Text("Style", i), style);
    }
    return Since(start);
}

// n sheets, each with a local name of the text a workbook name has; the
// workbook's name asked for n times by text.
double FindWorkbookNameBesideLocalOnes(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        TXlsFile::TNamedRangeText name;
        name.Name = u"Rate";
        name.SheetIndex = s;
        name.Formula = Text("Sheet", s) + u"!$B$1";
        file->AddNamedRange(name);
    }
    TXlsFile::TNamedRangeText global;
    global.Name = u"Rate";
    global.Formula = u"Sheet1!$A$1";
    file->AddNamedRange(global);
    const auto start = TClock::now();
    int64_t found = 0;
    for (int32_t i = 0; i < n; ++i) {
        found += file->FindNamedRange(u"Rate", 0);
        found += static_cast<int64_t>(file->GetNamedRange(u"rate", 0).Formula.size());
    }
    if (found == 0)
        std::printf("(the workbook name was not found)\n");
    return Since(start);
}

// n objects, every fourth an option button; each deleted from the last.
double DeleteObjectsAmongOptionButtons(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i) {
        const TClientAnchor anchor = RowAnchor(i);
        if (i % 4 == 0) {
            AddRadioButton(*file, anchor, u"Option", u"");
        } else {
            TObjectProperties p;
            p.Anchor = anchor;
            AddAutoShape(*file, p, 1);
        }
    }
    const auto start = TClock::now();
    for (int32_t left = n; left >= 1; --left)
        DeleteObject(*file, left);
    return Since(start);
}

// 16 rows of n cells; each column's cells cleared in turn from the first,
// so that every step deletes the first entry of each row.
double ClearFirstColumnsOneByOne(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= 16; ++r)
        for (int32_t c = 1; c <= n; ++c)
            file->SetCellValueNumber(r, c, c, -1);
    const auto start = TClock::now();
    for (int32_t c = 1; c <= n; ++c)
        file->DeleteRange(TXlsCellRange::Create(1, c, 16, c), TFlxInsertMode::NoneRight);
    return Since(start);
}

double DeleteRowsWithOptionButtons(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double ClearCellsOverOptionButtons(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, 2 * n + 1, 5), TFlxInsertMode::NoneDown);
    return Since(start);
}

double SelectEachOptionButton(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        SetRadioButtonState(*file, i, true);
    return Since(start);
}

double AddOptionButtons(int32_t n)
{
    const auto start = TClock::now();
    BookOfOptionButtons(n);
    return Since(start);
}

double CustomDataAddedThenDeletedFromTheFirst(int32_t n)
{
    auto file = NewBook();
    TCustomXmlPart part;
    part.Xml = u"<loadings/>";
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->AddCustomData(part);
    for (int32_t i = 0; i < n; ++i)
        file->DeleteCustomData(1);
    return Since(start);
}

// n option buttons added to one group, each selected as it comes.
double AddAndSelectOptionButtons(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t index = AddRadioButton(
            *file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 2, 0),
            u"Option", u"");
        SetRadioButtonState(*file, index, true);
    }
    return Since(start);
}

// Each comment given a new text of its own, its box kept.
double SetTextOfEveryComment(int32_t n)
{
    auto file = SheetWithComments(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r) {
        std::u16string text = u"note ";
        for (const char digit : std::to_string(r))
            text += static_cast<char16_t>(digit);
        file->SetComment(r, 1, TRichString(text), u"", nullptr, false);
    }
    return Since(start);
}

// --- Edits in the order a caller may make them: last first --------------------------

double NumbersLastRowFirst(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r)
        file->SetCellValueNumber(r, 1, r, -1);
    return Since(start);
}

// One row of n cells (n up to the 16,384 columns), the last column first.
double NumbersLastColumnFirst(int32_t n)
{
    auto file = NewBook();
    const int32_t cols = std::min(n, 16384);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n / cols; ++r)
        for (int32_t c = cols; c >= 1; --c)
            file->SetCellValueNumber(r, c, c, -1);
    return Since(start);
}

double FormulasLastRowFirst(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r)
        file->SetCellFormula(r, 2, u"=A" + Text("", r) + u"*2", -1);
    return Since(start);
}

double LinksLastRowFirst(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r) {
        link.Text = u"https://example.com/" + Text("", r);
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
    }
    return Since(start);
}

double CommentsLastRowFirst(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r)
        file->SetCommentText(r, 2, u"note");
    return Since(start);
}

double MergesLastRowFirst(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; --r)
        file->MergeCells(r, 1, r, 3);
    return Since(start);
}

double ValidationsLastRowFirst(int32_t n)
{
    auto file = NewBook();
    TDataValidationInfo rule;
    rule.Kind = 1;
    rule.FirstFormula = u"=1";
    rule.SecondFormula = u"=9";
    const auto start = TClock::now();
    for (int32_t r = n; r >= 1; r -= 2)
        file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), rule);
    return Since(start);
}

// n rows of formulas naming other sheets, then each formula made its result.
double FormulasToValues(int32_t n)
{
    auto file = NewBookOfSheets(2);
    file->SetActiveSheetIndex(1);
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellFormula(r, 1, u"=Sheet2!A" + Text("", r) + u"+1", -1);
        file->SetCellFormula(r, 2, u"=[other.xlsx]Sheet1!A" + Text("", r), -1);
    }
    const auto start = TClock::now();
    file->ConvertFormulasToValues(false, false);
    return Since(start);
}

// n local names on a sheet copied once, then deleted.
double CopyAndDeleteSheetOfLocalNames(int32_t n)
{
    auto file = NewBookOfSheets(2);
    for (int32_t i = 0; i < n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Local", i);
        name.Formula = u"Sheet1!$A$" + Text("", i + 1);
        name.SheetIndex = 1;
        file->AddNamedRange(name);
    }
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, 1);
    file->SetActiveSheetIndex(2);
    file->DeleteSheets(1);
    return Since(start);
}

// A sheet of n rows of numbers, texts and formulas into another book.
double CopyCellsIntoAnotherBook(int32_t n)
{
    auto source = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        source->SetCellValueNumber(r, 1, r, -1);
        source->SetCellValueText(r, 2, Text("t", r), -1);
        source->SetCellFormula(r, 3, u"=A" + Text("", r) + u"*2", -1);
    }
    auto dest = NewBook();
    const auto start = TClock::now();
    dest->CopyCellsFromFile(*source, 1, 1, 1, 1, n, 3, TXlsFile::CopyAll);
    return Since(start);
}

// One row holding the thing the setup puts there, copied n times below by a
// single InsertAndCopyRange.
double CopyOneRowManyTimes(int32_t n, const std::function<void(TXlsFile&)>& setup)
{
    auto file = NewBook();
    file->SetCellValueNumber(1, 1, 1, -1);
    setup(*file);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 3), 2, 1, n, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double CopyOneLinkedRowManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) {
        THyperLink link;
        link.Text = u"https://example.com/";
        file.AddHyperlink(TXlsCellRange::Create(1, 1, 1, 1), link);
    });
}

double CopyOneCommentedRowManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) { file.SetCommentText(1, 2, u"note"); });
}

double CopyOneValidatedRowManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) {
        TDataValidationInfo rule;
        rule.Kind = 1;
        rule.FirstFormula = u"=A1";
        rule.SecondFormula = u"=9";
        file.AddDataValidation(TXlsCellRange::Create(1, 2, 1, 2), rule);
    });
}

double CopyOneConditionalRowManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) {
        file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 1, 3)}, {RedFontRule(u"=$A1>0")}, false));
    });
}

double CopyOneFormulaRowManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) {
        file.SetCellValueText(1, 2, u"text", -1);
        file.SetCellFormula(1, 3, u"=A1*2+Sheet1!$A$1", -1);
    });
}

// n rows of texts of their own, each then overwritten by a number.
double OverwriteDistinctTexts(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellValueText(r, 1, Text("t", r), -1);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellValueNumber(r, 1, r, -1);
    return Since(start);
}

// n rows of texts of their own, the first half deleted.
double DeleteRowsOfDistinctTexts(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellValueText(r, 1, Text("t", r), -1);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n rows, each a link and a merge, moved down by MoveRange.
double MoveRowsHoldingLinksAndMerges(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    for (int32_t r = 1; r <= n; ++r) {
        link.Text = u"https://example.com/" + Text("", r);
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
        file->MergeCells(r, 2, r, 3);
    }
    const auto start = TClock::now();
    file->MoveRange(TXlsCellRange::Create(1, 1, n, 3), n + 5, 1, TFlxInsertMode::NoneDown);
    return Since(start);
}

// All n option buttons of one group, each deleted from the first: the group
// hands its first place on at each deletion.
double DeleteOptionButtonsFromTheFirst(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    SetObjectLinkedCell(*file, 1, TCellAddress::Create(1, 8));
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        DeleteObject(*file, 1);
    return Since(start);
}

// n group boxes of two option buttons each: one button of each box selected,
// then the second button of each deleted from the last.
double EditButtonsOfGroupBoxes(int32_t n)
{
    auto file = BookOfBoxedOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        SetRadioButtonState(*file, 3 * i + 2, true);
    for (int32_t i = n; i >= 1; --i)
        DeleteObject(*file, 3 * i);
    return Since(start);
}

// n group boxes of two option buttons each: the rows of the first half
// deleted, boxes and buttons going together.
double DeleteRowsWithGroupBoxes(int32_t n)
{
    auto file = BookOfBoxedOptionButtons(n);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, 2 * n, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n group boxes of two option buttons each, every box deleted from the
// last: its buttons join the loose ones.
double DeleteGroupBoxesFromTheLast(int32_t n)
{
    auto file = BookOfBoxedOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = n; i >= 1; --i)
        DeleteObject(*file, 3 * i - 2);
    return Since(start);
}

// The same boxes deleted from the first: each time the next box comes
// after the buttons let go of before.
double DeleteGroupBoxesFromTheFirst(int32_t n)
{
    auto file = BookOfBoxedOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        DeleteObject(*file, 2 * i - 1);
    return Since(start);
}

// n group boxes of two option buttons each, as a file gives them, the
// buttons fixed to the sheet (a range deletion leaves them) and each
// group's link on its first button, kept as text beside the drawing as an
// Open XML sheet keeps it; with loose, n loose buttons below the boxes.
std::unique_ptr<TXlsFile> BookOfBoxedFixedLinkedButtons(int32_t n, bool loose)
{
    auto file = NewBook();
    TSheetDrawingBuilder drawing;
    const auto add = [&drawing](int32_t objType, TZvAnchorType type, int32_t row1, int32_t row2, bool first,
                                int32_t next) {
        TBuiltShape shape;
        shape.ObjType = static_cast<TBuiltObjType>(objType);
        shape.ShapeType = 201;
        shape.Anchor = TClientAnchor::Create(type, row1, 0, 1, 0, row2, 0, 4, 0);
        shape.Control = std::make_shared<TFormControlData>();
        shape.Control->ObjType = objType;
        shape.Control->HasRadio = objType == 12;
        shape.Control->FirstInGroup = first;
        shape.Control->NextRadioId = next;
        return drawing.Add(shape);
    };
    TSheet& sheet = file->ActiveSheet();
    sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    const auto keep = [&sheet](int32_t objId, std::u16string link) {
        TRecordPtr<TXlsxControlRecord> record = TXlsxControlRecord::Create();
        record->ObjId = objId;
        record->ObjType = 12;
        record->LinkedCell = std::move(link);
        sheet.OtherRecords->Add(std::move(record));
    };
    const TZvAnchorType fixed = TZvAnchorType::DontMoveAndDontResize;
    for (int32_t i = 0; i < n; ++i) {
        add(19, TZvAnchorType::MoveAndResize, 4 * i, 4 * i + 3, false, 0);
        const int32_t first = 3 * i + 2;
        add(12, fixed, 4 * i + 1, 4 * i + 2, true, first + 1);
        add(12, fixed, 4 * i + 2, 4 * i + 3, false, first);
        keep(first, u"$H$" + Utf8ToUtf16(std::to_string(i + 1)));
        keep(first + 1, u"");
    }
    const int32_t looseFirst = 3 * n + 1;
    for (int32_t i = 0; loose && i < n; ++i) {
        const int32_t row = 4 * n + 2 + 2 * i;
        add(12, TZvAnchorType::MoveAndResize, row, row + 1, i == 0, i + 1 < n ? looseFirst + i + 1 : looseFirst);
        keep(looseFirst + i, u"");
    }
    TDrawingGroupBuilder group;
    sheet.Drawing = std::make_unique<TMiscRecordList>();
    drawing.SaveTo(group, *sheet.Drawing);
    group.SaveTo(file->Workbook().Globals->DrawingGroup);
    file->Drawings().Clear();
    return file;
}

// The rows of n group boxes deleted, their fixed buttons staying: each
// box's buttons join the loose ones, bringing n links to hand on at once.
double DeleteRowsOfBoxesLeavingLinkedButtons(int32_t n)
{
    auto file = BookOfBoxedFixedLinkedButtons(n, false);
    const auto start = TClock::now();
    file->DeleteRange(TXlsCellRange::Create(1, 1, 4 * n, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n outer group boxes, each around two inner boxes of one button each; the
// outer box's ring reaches a button of its own and one in each inner box,
// all three with a link kept as text. Each outer box deleted, from the
// last: its buttons join three groups (the inner boxes' and the loose
// ones), handing three links on.
double DeleteBoxesWhoseButtonsJoinSeveralGroups(int32_t n)
{
    auto file = NewBook();
    TSheetDrawingBuilder drawing;
    const auto add = [&drawing](int32_t objType, int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool first,
                                int32_t next) {
        TBuiltShape shape;
        shape.ObjType = static_cast<TBuiltObjType>(objType);
        shape.ShapeType = 201;
        shape.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, row1, 0, col1, 0, row2, 0, col2, 0);
        shape.Control = std::make_shared<TFormControlData>();
        shape.Control->ObjType = objType;
        shape.Control->HasRadio = objType == 12;
        shape.Control->FirstInGroup = first;
        shape.Control->NextRadioId = next;
        return drawing.Add(shape);
    };
    TSheet& sheet = file->ActiveSheet();
    sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    const auto keep = [&sheet](int32_t objId, int32_t row) {
        TRecordPtr<TXlsxControlRecord> record = TXlsxControlRecord::Create();
        record->ObjId = objId;
        record->ObjType = 12;
        record->LinkedCell = u"$J$" + Utf8ToUtf16(std::to_string(row));
        sheet.OtherRecords->Add(std::move(record));
    };
    for (int32_t i = 0; i < n; ++i) {
        // Ids count from 1 in the order added, eight to each outer box.
        const int32_t base = 8 * i + 1, top = 8 * i;
        add(19, top, 0, top + 3, 2, false, 0);
        add(12, top + 1, 1, top + 2, 2, true, base + 1);
        add(19, top + 4, 0, top + 7, 2, false, 0);
        add(12, top + 5, 1, top + 6, 2, true, base + 3);
        add(19, top, 0, top + 7, 5, false, 0);
        add(12, top + 1, 3, top + 2, 4, true, base + 6);
        add(12, top + 2, 1, top + 3, 2, false, base + 7);
        add(12, top + 6, 1, top + 7, 2, false, base + 5);
        for (int32_t k = 5; k <= 7; ++k)
            keep(base + k, 3 * i + k - 4);
    }
    TDrawingGroupBuilder group;
    sheet.Drawing = std::make_unique<TMiscRecordList>();
    drawing.SaveTo(group, *sheet.Drawing);
    group.SaveTo(file->Workbook().Globals->DrawingGroup);
    file->Drawings().Clear();
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i)
        DeleteObject(*file, 8 * i + 5);
    return Since(start);
}

// n styles of one name, deleted from the last: each deletion hands the name
// to the style before.
double DeleteSameNamedTableStylesFromTheLast(int32_t n)
{
    TXlsxTableStyleRecordList list;
    for (int32_t i = 0; i < n; ++i)
        list.Add(std::make_unique<TXlsxTableStyleRecord>(u"Style", true, true));
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i)
        list.Delete(i);
    return Since(start);
}

// A name held by the first and the last style, n others between: the last
// one is replaced and renamed n times, each time handing the name back.
double EditTheLaterOfTwoSameNamedTableStyles(int32_t n)
{
    TXlsxTableStyleRecordList list;
    list.Add(std::make_unique<TXlsxTableStyleRecord>(u"Twice", true, true));
    for (int32_t i = 0; i < n; ++i)
        list.Add(std::make_unique<TXlsxTableStyleRecord>(Text("Style", i), true, true));
    list.Add(std::make_unique<TXlsxTableStyleRecord>(u"Twice", true, true));
    const int32_t last = list.Count() - 1;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        list.Replace(last, std::make_unique<TXlsxTableStyleRecord>(u"Twice", i % 2 == 0, true));
        list.Rename(last, i % 2 == 0 ? u"TWICE" : u"Twice");
    }
    return Since(start);
}

// An expression rule at A1 of the active sheet.
void AddRuleAtA1(TXlsFile& file, std::u16string formula)
{
    file.AddConditionalFormat(TConditionalFormat::Create(
        {TXlsCellRange::Create(1, 1, 1, 1)}, {std::make_shared<TConditionalExpressionRule>(std::move(formula), 1, false)},
        false));
}

// n sheets, each holding a rule naming the next and a name of its own.
std::unique_ptr<TXlsFile> SheetsWithRulesAndNames(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        const std::u16string next = Text("Sheet", s % n + 1);
        AddRuleAtA1(*file, next + u"!$A$1>0");
        TXlsFile::TNamedRangeText name;
        name.Name = u"Local";
        name.SheetIndex = s;
        name.Formula = next + u"!$B$1";
        file->AddNamedRange(name);
    }
    return file;
}

// A sheet holding a rule that names itself, copied n times in one call.
double CopySheetHoldingARuleNTimes(int32_t n)
{
    auto file = NewBook();
    AddRuleAtA1(*file, u"Sheet1!$A$1>0");
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, n);
    return Since(start);
}

// n sheets of another book, each with a rule and a name, copied in one call.
double CopySheetsWithRulesFromAnotherFile(int32_t n)
{
    auto source = SheetsWithRulesAndNames(n);
    std::vector<int32_t> sheets;
    for (int32_t i = 1; i <= n; ++i)
        sheets.push_back(i);
    auto file = NewBook();
    file->SetActiveSheetName(u"Mine");
    const auto start = TClock::now();
    file->CopySheetsFromFile(sheets, 2, source.get());
    return Since(start);
}

// n sheets, each with a rule and a name, deleted one by one from the last.
double DeleteSheetsWithRulesAndNamesFromTheLast(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t s = n; s >= 2; --s) {
        file->SetActiveSheetIndex(s);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n sheets, each with a rule and a name, deleted one by one from the first:
// every later sheet moves down at each deletion.
double DeleteSheetsWithRulesAndNamesFromTheFirst(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t s = n; s >= 2; --s) {
        file->SetActiveSheetIndex(1);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n sheets, each with a rule and a name; a sheet inserted at the front n
// times, each renamed.
double InsertAndRenameSheetsBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopySheets(0, 1, 1);
        file->SetActiveSheetIndex(1);
        file->SetActiveSheetName(Text("Front", i));
    }
    return Since(start);
}

// n sheets, each holding a rule that names another book's sheet in a case
// of its own and the next sheet; each sheet renamed.
double RenameEverySheetBesideRulesSpellingAnotherBook(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        AddRuleAtA1(*file, u"[Other.xlsx]" + Text(s % 2 ? "DATA" : "data", s % 7) + u"!$A$1+" +
                               Text("Sheet", s % n + 1) + u"!$A$1>0");
    }
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

double CopyOneRowWithACheckBoxManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) {
        AddCheckbox(file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 0, 2, 0, 1, 50, 2, 0), u"box", 0,
                    TCellAddress(), u"");
    });
}

double CopyOneRowWithAPictureManyTimes(int32_t n)
{
    return CopyOneRowManyTimes(n, [](TXlsFile& file) {
        TImageProperties picture;
        picture.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 0, 2, 0, 1, 50, 2, 0);
        file.AddImage(Png(1), TXlsImgType::Png, picture);
    });
}

// One column holding a link and a comment copied n times to its right.
double CopyOneColumnManyTimes(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    file->AddHyperlink(TXlsCellRange::Create(1, 1, 1, 1), link);
    file->SetCommentText(2, 1, u"note");
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 3, 1), 1, 2, n, TFlxInsertMode::ShiftColRight);
    return Since(start);
}

// A book of n sheets read from records: sheet i holds a formula naming the
// next sheet through an EXTERNSHEET entry of its own, and n names each
// name one sheet the same way.
std::unique_ptr<TXlsFile> LoadedBookOfSheetsNamingTheNext(int32_t n)
{
    std::vector<std::string> names;
    for (int32_t i = 1; i <= n; ++i)
        names.push_back("Sheet" + std::to_string(i));
    test::TBiff8Book book = test::SimpleBook(names);
    const auto sheets = static_cast<unsigned>(n);
    // A record body holds at most 8224 bytes: past 1370 entries the
    // EXTERNSHEET goes on in CONTINUE records, as it is written.
    constexpr unsigned EntriesPerRecord = 1370;
    book.Globals.insert(book.Globals.end() - 1, {0x01AE, test::Bytes().u16(sheets).u16(0x0401).v});
    test::Bytes externSheets;
    externSheets.u16(sheets);
    for (unsigned i = 0; i < sheets; ++i) {
        if (i > 0 && i % EntriesPerRecord == 0) {
            book.Globals.insert(book.Globals.end() - 1, {static_cast<uint16_t>(i == EntriesPerRecord ? 0x0017 : 0x003C), externSheets.v});
            externSheets = test::Bytes();
        }
        externSheets.u16(0).u16(i).u16(i);
    }
    book.Globals.insert(book.Globals.end() - 1, {static_cast<uint16_t>(sheets > EntriesPerRecord ? 0x003C : 0x0017), externSheets.v});
    for (unsigned i = 0; i < sheets; ++i) {
        const std::string text = "Range" + std::to_string(i + 1);
        test::Bytes name;
        name.u16(0).u8(0).u8(static_cast<unsigned>(text.size())).u16(11).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0);
        name.chars(text).u8(0x3B).u16(i).u16(0).u16(4).u16(0).u16(1);  // Sheet!$A$1:$B$5
        book.Globals.insert(book.Globals.end() - 1, {0x0018, name.v});
    }
    for (unsigned i = 0; i < sheets; ++i) {
        test::Bytes formula;  // =SheetNext!A1 through the next sheet's entry
        formula.u16(1).u16(1).u16(15).f64(0).u16(0).u32(0).u16(7).u8(0x3A).u16((i + 1) % sheets).u16(0).u16(0xC000);
        book.Sheets[i].insert(book.Sheets[i].end() - 1, {0x0006, formula.v});
    }
    const std::vector<uint8_t> bytes = test::CompoundFile({{u"Workbook", book.Build()}});
    auto file = std::make_unique<TXlsFile>();
    TMemoryStream stream(bytes);
    file->OpenFromStream(stream);
    return file;
}

double InsertRowsInALoadedBookOfSheetsNamingTheNext(int32_t n)
{
    auto file = LoadedBookOfSheetsNamingTheNext(n);
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// The same in a new book: its formulas and names entered.
double InsertRowsBesideSheetsNamingTheNext(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetCellFormula(2, 2, u"=Sheet" + Text("", s % n + 1) + u"!A1", -1);
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Range", s);
        name.Formula = u"Sheet" + Text("", s) + u"!$A$1:$B$5";
        file->AddNamedRange(name);
    }
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// Two rows each holding a number, a formula, a link, a data validation, a
// conditional format, a comment, a merge and a picture of its own.
void FillTwoRowsOfEveryLayer(TXlsFile& file)
{
    TDataValidationInfo rule;
    rule.Kind = 1;
    rule.FirstFormula = u"=A1";
    rule.SecondFormula = u"=9";
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t r = 1; r <= 2; ++r) {
        file.SetCellValueNumber(r, 1, r, -1);
        file.SetCellFormula(r, 2, u"=A" + Text("", r) + u"*2", -1);
        file.AddHyperlink(TXlsCellRange::Create(r, 3, r, 3), link);
        file.AddDataValidation(TXlsCellRange::Create(r, 4, r, 4), rule);
        file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 5, r, 5)}, {RedFontRule(u"=$A1>0")}, false));
        file.SetCommentText(r, 6, u"note");
        file.MergeCells(r, 7, r, 8);
        TImageProperties picture;
        picture.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, r, 10, 9, 0, r, 100, 9, 200);
        file.AddImage(Png(static_cast<uint32_t>(r)), TXlsImgType::Png, picture);
    }
}

// The two rows of every layer copied n times to row 2 and the given
// column by one call.
double CopyTwoRowsOfEveryLayerManyTimes(int32_t n, int32_t destCol, TFlxInsertMode mode)
{
    auto file = NewBook();
    FillTwoRowsOfEveryLayer(*file);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 10), 2, destCol, n, mode);
    return Since(start);
}

// The two rows copied n times from the second row on by one call: rows
// inserted there cut the source in two.
double CopyCutSourceManyTimes(int32_t n)
{
    return CopyTwoRowsOfEveryLayerManyTimes(n, 1, TFlxInsertMode::ShiftRowDown);
}

// The same without inserting: the first copy overlaps the source.
double CopyOverlappingSourceManyTimes(int32_t n)
{
    return CopyTwoRowsOfEveryLayerManyTimes(n, 1, TFlxInsertMode::NoneDown);
}

// Cells inserted under the copies' columns only: the source's columns left
// of them stay, those under them are cut by the insert.
double CopySourceCutAcrossManyTimes(int32_t n)
{
    return CopyTwoRowsOfEveryLayerManyTimes(n, 3, TFlxInsertMode::ShiftRangeDown);
}

// A book of n sheets, each holding a formula and a name naming the next.
std::unique_ptr<TXlsFile> BookOfSheetsNamingTheNext(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetCellFormula(2, 2, u"=Sheet" + Text("", s % n + 1) + u"!A1", -1);
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Range", s);
        name.Formula = u"Sheet" + Text("", s) + u"!$A$1:$B$5";
        file->AddNamedRange(name);
    }
    file->SetActiveSheetIndex(1);
    return file;
}

double MoveRangeBesideSheetsNamingTheNext(int32_t n)
{
    auto file = BookOfSheetsNamingTheNext(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->MoveRange(TXlsCellRange::Create(1, 1, 3, 3), 1 + (i + 1) % 2 * 5, 1, TFlxInsertMode::NoneDown);
    return Since(start);
}

double InsertAndDeleteColumnsBesideSheetsNamingTheNext(int32_t n)
{
    auto file = BookOfSheetsNamingTheNext(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), 1, 2, 1, TFlxInsertMode::ShiftColRight);
        file->DeleteRange(TXlsCellRange::Create(1, 2, 1, 2), TFlxInsertMode::ShiftColRight);
    }
    return Since(start);
}

// One sheet edited n times beside another of n rows of numbers and
// formulas of its own.
double InsertRowsBesideASheetOfRows(int32_t n)
{
    auto file = NewBookOfSheets(2);
    file->SetActiveSheetIndex(2);
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        file->SetCellFormula(r, 2, u"=A" + Text("", r) + u"*2", -1);
    }
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// One row at a time of a sheet of n rows, each a formula, a link and a
// merge, copied into another book that holds n merges and links already.
double CopyCellsFromFileRowByRow(int32_t n)
{
    auto source = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t r = 1; r <= n; ++r) {
        source->SetCellFormula(r, 1, u"=B" + Text("", r) + u"*2", -1);
        source->AddHyperlink(TXlsCellRange::Create(r, 3, r, 3), link);
        source->MergeCells(r, 4, r, 5);
    }
    auto dest = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        dest->AddHyperlink(TXlsCellRange::Create(r, 13, r, 13), link);
        dest->MergeCells(r, 14, r, 15);
    }
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        dest->CopyCellsFromFile(*source, 1, 1, r, 1, r, 5, TXlsFile::CopyAll);
    return Since(start);
}

// --- Controls added and set one by one -----------------------------------------------

// n check boxes, each linked to a cell of its row.
std::unique_ptr<TXlsFile> BookOfLinkedCheckBoxes(int32_t n, double* addTime = nullptr)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        AddCheckbox(*file, RowAnchor(i), u"box", 1, TCellAddress::Create(1 + 2 * i, 4), u"");
    if (addTime)
        *addTime = Since(start);
    return file;
}

double AddLinkedCheckBoxes(int32_t n)
{
    double seconds = 0;
    BookOfLinkedCheckBoxes(n, &seconds);
    return seconds;
}

double SetStateOfEachLinkedCheckBox(int32_t n)
{
    auto file = BookOfLinkedCheckBoxes(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        SetCheckboxState(*file, i, 0);
    return Since(start);
}

// A check box and an option button in turn, n of each, in rows of their own.
double AddCheckBoxesAndOptionButtonsInTurn(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        AddCheckbox(*file, RowAnchor(2 * i), u"box", 0, TCellAddress(), u"");
        AddRadioButton(*file, RowAnchor(2 * i + 1), u"pick", u"");
    }
    return Since(start);
}

// The state and linked cell of each of n linked check boxes read, then the
// selection of each of n list boxes set.
double ReadAndSetEachControl(int32_t n)
{
    auto file = BookOfLinkedCheckBoxes(n);
    for (int32_t i = 0; i < n; ++i)
        AddListBox(*file, RowAnchor(n + i), u"", TCellAddress::Create(1 + 2 * i, 6),
                   TCellAddressRange::Create(TCellAddress::Create(1, 8), TCellAddress::Create(4, 8)), 0, 1);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        seen += GetCheckboxState(*file, i) + GetObjectLinkedCell(*file, i).Row();
    for (int32_t i = n + 1; i <= 2 * n; ++i)
        SetListBoxSelection(*file, i, 2);
    const double seconds = Since(start);
    if (seen == 0)
        std::printf("nothing read\n");
    return seconds;
}

// n option buttons of one group and n check boxes below n empty rows; then n
// times the first row deleted, and in turn a check box added or a button set.
double DeleteARowThenEditAControl(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i) {
        AddRadioButton(*file, RowAnchor(n + 2 * i), u"pick", u"");
        AddCheckbox(*file, RowAnchor(n + 2 * i + 1), u"box", 0, TCellAddress(), u"");
    }
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        if (i % 2 == 0)
            AddCheckbox(*file, RowAnchor(3 * n + i), u"box", 0, TCellAddress(), u"");
        else
            SetRadioButtonState(*file, 2 * (i % n) + 1, true);
    }
    return Since(start);
}

// n sheets, each with a rule and a name: each but the first hidden, then
// shown again.
double HideAndShowSheetsBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t s = 2; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetVisibility(0);
    }
    for (int32_t s = 2; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetVisibility(2);
    }
    return Since(start);
}

// n sheets, each with a rule and a name: each cleared.
double ClearEachSheetBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->ClearSheet();
    }
    return Since(start);
}

// n sheets, each with a rule and a name: the first copied to the front n
// times, one call each.
double CopyTheFirstSheetToTheFrontBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopySheets(1, 1, 1);
    return Since(start);
}

// n sheets, each with a rule and a name, deleted two at a time from the
// first.
double DeleteBlocksOfSheetsBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    while (file->GetSheetCount() > 2) {
        file->SetActiveSheetIndex(1);
        file->DeleteSheets(2);
    }
    return Since(start);
}

// n group boxes of two option buttons each, from the file's records: the
// state and linked cell of each button asked by its index, then each set.
double AskAndSetEachOptionButton(int32_t n)
{
    auto file = BookOfBoxedOptionButtons(n);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        for (const int32_t index : {3 * i + 2, 3 * i + 3})
            seen += (GetRadioButtonState(*file, index) ? 1 : 0) + (GetObjectLinkedCell(*file, index).IsNull() ? 1 : 0);
    for (int32_t i = 0; i < n; ++i)
        SetRadioButtonState(*file, 3 * i + 3, true);
    const double seconds = Since(start);
    if (seen == 0)
        std::printf("nothing read\n");
    return seconds;
}

// --- Range edits of a sheet beside many sheets holding other holders ----------------

// Rows inserted at the top of the first sheet n times, each sheet holding
// a rule and a name naming the next, and a validation naming it too.
double InsertRowsBesideSheetsOfRulesNamingTheNext(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        TDataValidationInfo rule = WholeNumberRule();
        rule.FirstFormula = u"=" + Text("Sheet", s % n + 1) + u"!$C$1";
        file->AddDataValidation(TXlsCellRange::Create(2, 2, 2, 2), rule);
    }
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n sheets, each with a rule and a name naming the next, and a cell
// formula naming the next sheet's name: deleted one by one from the last,
// each deletion makes the deleted sheet's name a workbook name (renamed,
// as the workbook holds one of its text already).
double DeleteSheetsWhoseNamesGoGlobal(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetCellFormula(2, 2, u"=" + Text("Sheet", s % n + 1) + u"!Local", -1);
    }
    const auto start = TClock::now();
    for (int32_t s = n; s >= 2; --s) {
        file->SetActiveSheetIndex(s);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n sheets, each with a rule and a name naming the next: the last moved
// to the front n times (copied there, the source deleted).
double MoveTheLastSheetToTheFrontBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t last = file->GetSheetCount();
        file->InsertAndCopySheets(last, 1, 1);
        file->SetActiveSheetIndex(last + 1);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n sheets, each with a rule and a name: the first copied to the front
// n times in one call.
double CopyTheFirstSheetNTimesBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 1, n);
    return Since(start);
}

// n sheets, each with a rule and a name: each renamed.
double RenameEachSheetBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// The same beside n sheets each holding a picture and a check box of its own.
double InsertRowsBesideSheetsOfObjects(int32_t n)
{
    auto file = NewBookOfSheets(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        TImageProperties picture;
        picture.Anchor = RowAnchor(0);
        file->AddImage(Png(static_cast<uint32_t>(s)), TXlsImgType::Png, picture);
        AddCheckbox(*file, RowAnchor(1), u"box", 0, TCellAddress(), u"");
    }
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// --- Books loaded from packages and binary files, then edited --------------------------

const std::string kLoadMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kLoadRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// An Open XML package put together part by part: each part with its
// content type, each relationship with its source part.
struct TLoadPackage {
    std::string Overrides;
    std::map<std::string, std::string> Rels;
    std::vector<std::pair<std::string, std::string>> Parts;

    void Add(const std::string& name, const std::string& xml, const std::string& type)
    {
        Parts.push_back({name, xml});
        Overrides += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
    }
    void Relate(const std::string& source, const std::string& id, const std::string& type, const std::string& target)
    {
        Rels[source] += "<Relationship Id=\"" + id + "\" Type=\"" + kLoadRelNs + "/" + type + "\" Target=\"" + target +
                        (target.rfind("http", 0) == 0 ? "\" TargetMode=\"External" : "") + "\"/>";
    }
    std::vector<uint8_t> Build() const
    {
        std::vector<std::pair<std::string, std::string>> entries{
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>" +
                 Overrides + "</Types>"}};
        std::map<std::string, std::string> rels = Rels;
        rels[""] += "<Relationship Id=\"rId1\" Type=\"" + kLoadRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>";
        for (const auto& [source, list] : rels) {
            const size_t slash = source.rfind('/');
            const std::string name =
                source.empty() ? "_rels/.rels" : source.substr(0, slash + 1) + "_rels/" + source.substr(slash + 1) + ".rels";
            entries.push_back({name, "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                         list + "</Relationships>"});
        }
        entries.insert(entries.end(), Parts.begin(), Parts.end());
        return test::ZipArchive(entries);
    }
};

const std::string kSheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// With BENCH_SAVE set to a path, the file built goes there too, to check
// with the dump tool that it holds what the case means.
std::unique_ptr<TXlsFile> OpenBytes(const std::vector<uint8_t>& bytes)
{
    if (const char* path = std::getenv("BENCH_SAVE"))
        if (FILE* out = std::fopen(path, "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    auto file = std::make_unique<TXlsFile>();
    TMemoryStream stream(bytes);
    file->OpenFromStream(stream);
    return file;
}

std::string Num(int64_t i) { return std::to_string(i); }

// What a loaded sheet holds on each of its rows.
enum TRowLayers : unsigned {
    kSharedFormulas = 1,  // a shared formula, an array formula, a data table
    kOneTable = 2,        // one table over all rows
    kRules = 4,           // a validation, a conditional format, a local name used by a formula
    kLinksMergesNotes = 8,
    kStyles = 16,         // a cell format and named style of its own
    kManyTables = 32,     // a table of its own every four rows
    kNamingNext = 64,     // the rules, names and formulas name the next sheet
};

// Sheet k (from 1) of n rows holding the layers asked for; its related parts
// go into the package, its local names into names.
std::string LayeredSheet(TLoadPackage& p, int32_t k, int32_t sheets, int32_t n, unsigned layers, std::string& names)
{
    const std::string part = "xl/worksheets/sheet" + Num(k) + ".xml";
    const std::string sheetName = "Sheet" + Num(k);
    // The sheet the rules name: this one, or the next (the last naming the first).
    const std::string ruled = layers & kNamingNext ? "Sheet" + Num(k % sheets + 1) + "!" : "";
    std::string rows, merges, cf, dv, links, comments, shapes, tableParts;
    for (int32_t r = 1; r <= n; ++r) {
        const std::string R = Num(r);
        const std::string style = layers & kStyles ? " s=\"" + Num(r) + "\"" : "";
        rows += "<row r=\"" + R + "\"><c r=\"A" + R + "\"" + style + "><v>" + R + "</v></c>";
        if (layers & kSharedFormulas) {
            rows += r == 1 ? "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B" + Num(n) + "\" si=\"0\">A1*2+$A$1</f><v>0</v></c>"
                           : "<c r=\"B" + R + "\"><f t=\"shared\" si=\"0\"/><v>0</v></c>";
            rows += "<c r=\"C" + R + "\"><f t=\"array\" ref=\"C" + R + "\">SUM(A" + R + ":B" + R + ")</f><v>0</v></c>";
            rows += r == 1 ? "<c r=\"D1\"><f t=\"dataTable\" ref=\"D1:D" + Num(n) + "\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>0</v></c>"
                           : "<c r=\"D" + R + "\"><v>0</v></c>";
        }
        if (layers & kRules) {
            rows += "<c r=\"E" + R + "\"><f>Local" + R + "*2+" + ruled + "A" + R + "</f><v>0</v></c>";
            names += "<definedName name=\"Local" + R + "\" localSheetId=\"" + Num(k - 1) + "\">" +
                     (ruled.empty() ? sheetName + "!" : ruled) + "$A$" + R + "</definedName>";
            dv += "<dataValidation type=\"whole\" allowBlank=\"1\" errorTitle=\"Rule" + R + "\" sqref=\"F" + R +
                  "\"><formula1>1</formula1><formula2>" + ruled + "$A$" + R + "</formula2></dataValidation>";
            cf += "<conditionalFormatting sqref=\"G" + R + "\"><cfRule type=\"expression\" dxfId=\"0\" priority=\"" + R +
                  "\"><formula>" + ruled + "$A" + R + "&gt;" + R + "</formula></cfRule></conditionalFormatting>";
        }
        if (layers & kLinksMergesNotes) {
            rows += "<c r=\"H" + R + "\" t=\"inlineStr\"><is><t>link</t></is></c>";
            merges += "<mergeCell ref=\"I" + R + ":J" + R + "\"/>";
            links += "<hyperlink ref=\"H" + R + "\" r:id=\"rIdL" + R + "\"/>";
            p.Relate(part, "rIdL" + R, "hyperlink", "https://example.com/" + R);
            comments += "<comment ref=\"K" + R + "\" authorId=\"0\"><text><r><t>Note " + R + "</t></r></text></comment>";
            shapes += "<v:shape id=\"_x0000_s" + Num(1024 + r) + "\" type=\"#_x0000_t202\" "
                      "style=\"position:absolute;width:108pt;height:59pt;visibility:hidden\" fillcolor=\"#ffffe1\">"
                      "<v:fill color2=\"#ffffe1\"/><v:textbox/><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/>"
                      "<x:Anchor>11, 15, " + Num(r - 1) + ", 10, 13, 15, " + Num(r + 3) + ", 4</x:Anchor>"
                      "<x:AutoFill>False</x:AutoFill><x:Row>" + Num(r - 1) + "</x:Row><x:Column>10</x:Column>"
                      "</x:ClientData></v:shape>";
        }
        if (layers & kOneTable)
            rows += "<c r=\"L" + R + "\" t=\"inlineStr\"><is><t>" + (r == 1 ? "Key" : "k" + R) + "</t></is></c><c r=\"M" +
                    R + "\" t=\"inlineStr\"><is><t>" + (r == 1 ? "Value" : "v" + R) + "</t></is></c>";
        rows += "</row>";
    }
    int32_t tables = 0;
    const auto addTable = [&](int32_t top, int32_t bottom) {
        ++tables;
        const std::string id = Num(k * 100000 + tables), target = "../tables/table" + id + ".xml";
        p.Add("xl/tables/table" + id + ".xml",
              "<table xmlns=\"" + kLoadMainNs + "\" id=\"" + id + "\" name=\"Table" + id + "\" displayName=\"Table" + id +
                  "\" ref=\"L" + Num(top) + ":M" + Num(bottom) + "\"><tableColumns count=\"2\"><tableColumn id=\"1\" "
                  "name=\"Key\"/><tableColumn id=\"2\" name=\"Value\"/></tableColumns></table>",
              "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml");
        p.Relate(part, "rIdT" + Num(tables), "table", target);
        tableParts += "<tablePart r:id=\"rIdT" + Num(tables) + "\"/>";
    };
    if (layers & kOneTable)
        addTable(1, n);
    if (layers & kManyTables)
        for (int32_t r = 1; r + 2 <= n; r += 4)
            addTable(r, r + 2);
    std::string xml = "<worksheet xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs + "\"><sheetData>" + rows +
                      "</sheetData>";
    if (!merges.empty())
        xml += "<mergeCells>" + merges + "</mergeCells>";
    xml += cf;
    if (!dv.empty())
        xml += "<dataValidations>" + dv + "</dataValidations>";
    if (!links.empty())
        xml += "<hyperlinks>" + links + "</hyperlinks>";
    if (!comments.empty()) {
        p.Add("xl/comments" + Num(k) + ".xml",
              "<comments xmlns=\"" + kLoadMainNs + "\"><authors><author>A</author></authors><commentList>" + comments +
                  "</commentList></comments>",
              "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
        p.Parts.push_back({"xl/drawings/vmlDrawing" + Num(k) + ".vml",
                           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                           "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shapetype id=\"_x0000_t202\" "
                           "coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"/>" + shapes + "</xml>"});
        p.Relate(part, "rIdC", "comments", "../comments" + Num(k) + ".xml");
        p.Relate(part, "rIdV", "vmlDrawing", "../drawings/vmlDrawing" + Num(k) + ".vml");
        xml += "<legacyDrawing r:id=\"rIdV\"/>";
    }
    if (tables > 0)
        xml += "<tableParts count=\"" + Num(tables) + "\">" + tableParts + "</tableParts>";
    p.Add(part, xml + "</worksheet>", kSheetType);
    p.Relate("xl/workbook.xml", "rIdS" + Num(k), "worksheet", "worksheets/sheet" + Num(k) + ".xml");
    return "<sheet name=\"" + sheetName + "\" sheetId=\"" + Num(k) + "\" r:id=\"rIdS" + Num(k) + "\"/>";
}

// Styles of n + 1 cell formats, each but the first with a font and a named
// style of its own, and the red font the conditional formats use.
std::string StylesOfOwnFormats(int32_t n)
{
    std::string fonts = "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>", styleXfs = "<xf fontId=\"0\"/>",
                cellXfs = "<xf fontId=\"0\" xfId=\"0\"/>", styles = "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>";
    for (int32_t i = 1; i <= n; ++i) {
        fonts += "<font><sz val=\"" + Num(8 + i % 40) + "\"/><name val=\"Font" + Num(i) + "\"/></font>";
        styleXfs += "<xf fontId=\"" + Num(i) + "\" applyFont=\"1\"/>";
        cellXfs += "<xf fontId=\"" + Num(i) + "\" xfId=\"" + Num(i) + "\" applyFont=\"1\"/>";
        styles += "<cellStyle name=\"Style" + Num(i) + "\" xfId=\"" + Num(i) + "\"/>";
    }
    return "<styleSheet xmlns=\"" + kLoadMainNs + "\"><fonts count=\"" + Num(n + 1) + "\">" + fonts +
           "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/></borders><cellStyleXfs>" + styleXfs +
           "</cellStyleXfs><cellXfs>" + cellXfs + "</cellXfs><cellStyles>" + styles +
           "</cellStyles><dxfs count=\"1\"><dxf><font><color rgb=\"FFFF0000\"/></font></dxf></dxfs></styleSheet>";
}

// A package of the given sheets, each of n rows holding the layers asked for.
std::vector<uint8_t> LayeredPackage(int32_t sheets, int32_t n, unsigned layers)
{
    TLoadPackage p;
    std::string list, names;
    for (int32_t k = 1; k <= sheets; ++k)
        list += LayeredSheet(p, k, sheets, n, layers, names);
    p.Add("xl/styles.xml", StylesOfOwnFormats(layers & kStyles ? n : 0),
          "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    p.Relate("xl/workbook.xml", "rIdStyles", "styles", "styles.xml");
    p.Add("xl/workbook.xml",
          "<workbook xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs + "\"><sheets>" + list + "</sheets>" +
              (names.empty() ? "" : "<definedNames>" + names + "</definedNames>") + "</workbook>",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    return p.Build();
}

// 16 rows inserted inside the n rows of a loaded sheet, each followed by
// the first row deleted (above everything the rows hold).
double InsertAndDeleteInsideALoadedSheet(int32_t n, unsigned layers)
{
    auto file = OpenBytes(LayeredPackage(1, n, layers));
    const auto start = TClock::now();
    for (int32_t i = 0; i < 16; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(n / 2, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

double EditInsideLoadedSharedFormulas(int32_t n) { return InsertAndDeleteInsideALoadedSheet(n, kSharedFormulas); }
double EditInsideALoadedTable(int32_t n) { return InsertAndDeleteInsideALoadedSheet(n, kOneTable); }
double EditBesideLoadedTables(int32_t n) { return InsertAndDeleteInsideALoadedSheet(n, kManyTables); }
double EditInsideLoadedRules(int32_t n) { return InsertAndDeleteInsideALoadedSheet(n, kRules); }
double EditInsideLoadedLinksMergesNotes(int32_t n) { return InsertAndDeleteInsideALoadedSheet(n, kLinksMergesNotes); }

constexpr unsigned kEveryLayer = kSharedFormulas | kOneTable | kRules | kLinksMergesNotes;

// The n rows of a loaded sheet of every layer copied below it in one call,
// then the first half of the rows deleted in one call.
double CopyAndDeleteLoadedRows(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(1, n, kEveryLayer));
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, n, 13), n + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    file->DeleteRange(TXlsCellRange::Create(1, 1, n / 2, 13), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n loaded sheets of four rows of every layer; a row inserted and deleted n
// times on the first.
double EditOneOfManyLoadedSheets(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(n, 4, kEveryLayer));
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(3, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// Each of the n rows of a loaded sheet of every layer and formats of their
// own copied one by one into a new book.
double CopyLoadedRowsIntoAnotherBook(int32_t n)
{
    auto source = OpenBytes(LayeredPackage(1, n, kEveryLayer | kStyles));
    auto dest = NewBook();
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        dest->CopyCellsFromFile(*source, 1, 1, r, 1, r, 13, TXlsFile::CopyAll);
    return Since(start);
}

// A loaded sheet of n rows of every layer and formats of their own copied
// into a new book, then its rows copied and moved there.
double CopyLoadedSheetIntoAnotherBook(int32_t n)
{
    auto source = OpenBytes(LayeredPackage(1, n, kEveryLayer | kStyles));
    auto dest = NewBook();
    dest->SetActiveSheetName(u"Target");
    const auto start = TClock::now();
    dest->CopySheetsFromFile({1}, 1, source.get());
    dest->SetActiveSheetIndex(1);
    dest->InsertAndCopyRange(TXlsCellRange::Create(1, 1, n, 13), n + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    dest->MoveRange(TXlsCellRange::Create(1, 1, n, 13), 2 * n + 1, 1, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// A binary sheet of n rows (BIFF8, or BIFF5 when asked): a number in A, a
// formula in B shared by all rows (=A1*2+$A$1 moved down), an array
// formula of its own in C (=SUM(An:Bn)) and a one-input data table over
// column D.
std::unique_ptr<TXlsFile> LoadedBinaryFormulas(int32_t n, bool biff5)
{
    using test::Bytes;
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, biff5 ? 0x0500 : 0x0600), test::Window1(0)};
    if (biff5) {
        for (int i = 0; i < 5; ++i)
            book.Globals.push_back(
                {0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).chars("Arial").v});
        for (int i = 0; i < 16; ++i)
            book.Globals.push_back({0x00E0, Bytes().u16(0).u16(0).u16(i < 15 ? 0xFFF5 : 0x0001).zeros(10).v});
        book.Globals.push_back({0x0085, Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v});
    } else {
        book.Globals.push_back(test::BoundSheet("Sheet1"));
    }
    book.Globals.push_back(test::Eof());
    std::vector<test::TRec> s = {test::Bof(0x10, biff5 ? 0x0500 : 0x0600)};
    const auto col = [biff5](Bytes& b, unsigned c) -> Bytes& { return biff5 ? b.u8(c & 0xFF) : b.u16(c); };
    const auto formula = [](unsigned row, unsigned c, const Bytes& tokens, unsigned options) {
        return test::TRec{0x0006, Bytes().u16(row).u16(c).u16(15).f64(0).u16(options).u32(0)
                                      .u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v).v};
    };
    const auto last = static_cast<unsigned>(n - 1);
    for (unsigned r = 0; r <= last; ++r) {
        s.push_back({0x0203, Bytes().u16(r).u16(0).u16(15).f64(r + 1.0).v});
        s.push_back(formula(r, 1, Bytes().u8(0x01).u16(0).u16(1), 0x0008));
        if (r == 0) {
            // A1*2+$A$1 relative to the cell: one column left, the same row.
            Bytes tokens;
            if (biff5)
                tokens.u8(0x2C).u16(0xC000).u8(0xFF);
            else
                tokens.u8(0x2C).u16(0).u16(0xC0FF);
            tokens.raw({0x1E, 2, 0, 0x05}).u8(0x24).u16(0);
            col(tokens, 0).u8(0x03);
            s.push_back({0x04BC, Bytes().u16(0).u16(last).u8(1).u8(1).u8(0).u8(static_cast<unsigned>(n & 0xFF))
                                     .u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v).v});
        }
        s.push_back(formula(r, 2, Bytes().u8(0x01).u16(r).u16(2), 0));
        Bytes area;
        if (biff5)
            area.u8(0x25).u16(0xC000 | r).u16(0xC000 | r).u8(0).u8(1);
        else
            area.u8(0x25).u16(r).u16(r).u16(0xC000).u16(0xC001);
        area.raw({0x22, 0x01, 0x04, 0x00});
        s.push_back({0x0221, Bytes().u16(r).u16(r).u8(2).u8(2).u16(0).u32(0)
                                 .u16(static_cast<unsigned>(area.v.size())).append(area.v).v});
        s.push_back(formula(r, 3, Bytes().u8(0x02).u16(0).u16(3), 0));
        if (r == 0)
            s.push_back({0x0236, Bytes().u16(0).u16(last).u8(3).u8(3).u16(0).u16(0).u16(0).u16(0).u16(0).v});
    }
    s.push_back(test::Eof());
    book.Sheets.push_back(std::move(s));
    return OpenBytes(test::CompoundFile({{biff5 ? u"Book" : u"Workbook", book.Build()}}));
}

double EditInsideBinaryFormulas(int32_t n, bool biff5)
{
    auto file = LoadedBinaryFormulas(n, biff5);
    const auto start = TClock::now();
    for (int32_t i = 0; i < 16; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(n / 2, 1, n / 2, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

double EditInsideBiff8Formulas(int32_t n) { return EditInsideBinaryFormulas(n, false); }
double EditInsideBiff5Formulas(int32_t n) { return EditInsideBinaryFormulas(n, true); }

// A block of four loaded rows of shared and array formulas and a data table
// copied below itself n times in one call, then the copies deleted in one.
double CopyBinaryFormulaBlock(int32_t n, bool biff5)
{
    auto file = LoadedBinaryFormulas(4, biff5);
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 4, 4), 5, 1, n, TFlxInsertMode::ShiftRowDown);
    file->DeleteRange(TXlsCellRange::Create(5, 1, 4 * n + 4, 4), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

double CopyBiff8FormulaBlock(int32_t n) { return CopyBinaryFormulaBlock(n, false); }
double CopyBiff5FormulaBlock(int32_t n) { return CopyBinaryFormulaBlock(n, true); }

// A BIFF5 book of n sheets: sheet i holds a number, a formula naming the
// next sheet, a note and a local name of its cells.
std::unique_ptr<TXlsFile> LoadedBiff5Sheets(int32_t n)
{
    using test::Bytes;
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, 0x0500), test::Window1(0)};
    for (int i = 0; i < 5; ++i)
        book.Globals.push_back(
            {0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).chars("Arial").v});
    for (int i = 0; i < 16; ++i)
        book.Globals.push_back({0x00E0, Bytes().u16(0).u16(0).u16(i < 15 ? 0xFFF5 : 0x0001).zeros(10).v});
    const auto sheets = static_cast<unsigned>(n);
    for (unsigned i = 0; i < sheets; ++i) {
        const std::string name = "S" + std::to_string(i + 1);
        book.Globals.push_back({0x0085, Bytes().u32(0).u16(0).u8(static_cast<unsigned>(name.size())).chars(name).v});
    }
    for (unsigned i = 0; i < sheets; ++i) {
        // Local "Block" = S<i+1>!$A$1:$B$5
        const Bytes area = Bytes().u8(0x3B).u16(0xFFFF).zeros(8).u16(i).u16(i).u16(0).u16(4).u8(0).u8(1);
        book.Globals.push_back({0x0018, Bytes().u16(0).u8(0).u8(5).u16(static_cast<unsigned>(area.v.size())).u16(0)
                                            .u16(i + 1).u32(0).chars("Block").append(area.v).v});
    }
    book.Globals.push_back(test::Eof());
    for (unsigned i = 0; i < sheets; ++i) {
        const unsigned next = (i + 1) % sheets;
        const Bytes tokens = Bytes().u8(0x3A).u16(0xFFFF).zeros(8).u16(next).u16(next).u16(0xC000).u8(0);
        book.Sheets.push_back({test::Bof(0x10, 0x0500),
                               {0x0203, Bytes().u16(0).u16(0).u16(15).f64(i).v},
                               {0x0006, Bytes().u16(1).u16(1).u16(15).f64(0).u16(0).u32(0)
                                            .u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v).v},
                               {0x001C, Bytes().u16(0).u16(2).u16(4).chars("note").v},
                               test::Eof()});
    }
    return OpenBytes(test::CompoundFile({{u"Book", book.Build()}}));
}

// A row inserted and deleted n times on the first of n loaded BIFF5 sheets.
double EditOneOfManyBiff5Sheets(int32_t n)
{
    auto file = LoadedBiff5Sheets(n);
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// Four loaded .xlsx rows of every layer (a table of their own among them)
// copied below themselves n times in one call.
double CopyFourLoadedRowsManyTimes(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(1, 4, kEveryLayer));
    const auto start = TClock::now();
    file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 4, 13), 5, 1, n, TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// 16 cells inserted and deleted, shifting only their columns, inside n
// loaded .xlsx rows of every layer.
double ShiftRangesInsideLoadedRows(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(1, n, kEveryLayer));
    const auto start = TClock::now();
    for (int32_t i = 0; i < 16; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(n / 2, 1, n / 2, 13), TFlxInsertMode::ShiftRangeDown);
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 13), TFlxInsertMode::ShiftRangeDown);
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 2, n, 2), TFlxInsertMode::ShiftRangeRight);
        file->DeleteRange(TXlsCellRange::Create(1, 2, n, 2), TFlxInsertMode::ShiftRangeRight);
    }
    return Since(start);
}

// n loaded sheets of four rows of rules, names and formulas naming the next
// sheet; a row inserted and deleted n times on the first.
double EditOneOfManyLoadedSheetsNamingTheNext(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(n, 4, kRules | kNamingNext));
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(3, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// A loaded .xlsx sheet of four rows of every layer (its table, notes and
// local names) copied n times in one call: within its book, then from it
// into a new book.
double CopyLoadedSheetNTimes(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(1, 4, kEveryLayer));
    auto dest = NewBook();
    const auto start = TClock::now();
    file->InsertAndCopySheets(1, 2, n);
    dest->InsertAndCopySheets(1, 2, n, file.get());
    return Since(start);
}

// --- Control edits that read every control of the sheet ---------------------------

// n option buttons of one group, one every other row: n times a cell moved
// beside them (no object moves), then a button selected.
double MoveACellThenSelectAButton(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->MoveRange(TXlsCellRange::Create(1, 8, 1, 8), 1, 9 + i % 2, TFlxInsertMode::NoneDown);
        SetRadioButtonState(*file, i + 1, true);
    }
    return Since(start);
}

// n loose option buttons, one every other row: a group box added around
// each, taking it in.
double AddAGroupBoxAroundEachButton(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        AddGroupBox(*file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 3, 0),
                    u"Box", u"");
    return Since(start);
}

// n option buttons of one group: n group boxes added below them, taking in
// none, a button selected after each.
double AddEmptyGroupBoxesBesideButtons(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        AddGroupBox(*file, RowAnchor(n + i), u"Box", u"");
        SetRadioButtonState(*file, i + 1, true);
    }
    return Since(start);
}

// n group boxes of two option buttons each, as a file gives them, with
// the anchor kinds given to the boxes and to the buttons.
std::unique_ptr<TXlsFile> BookOfBoxedButtonsAnchored(int32_t n, TZvAnchorType boxes, TZvAnchorType buttons)
{
    auto file = NewBook();
    TSheetDrawingBuilder drawing;
    const auto add = [&drawing](int32_t objType, TZvAnchorType type, int32_t row1, int32_t row2, bool first,
                                int32_t next) {
        TBuiltShape shape;
        shape.ObjType = static_cast<TBuiltObjType>(objType);
        shape.ShapeType = 201;
        shape.Anchor = TClientAnchor::Create(type, row1, 0, 1, 0, row2, 0, 4, 0);
        shape.Control = std::make_shared<TFormControlData>();
        shape.Control->ObjType = objType;
        shape.Control->HasRadio = objType == 12;
        shape.Control->FirstInGroup = first;
        shape.Control->NextRadioId = next;
        return drawing.Add(shape);
    };
    for (int32_t i = 0; i < n; ++i) {
        add(19, boxes, 4 * i, 4 * i + 3, false, 0);
        const int32_t first = 3 * i + 2;
        add(12, buttons, 4 * i + 1, 4 * i + 2, true, first + 1);
        add(12, buttons, 4 * i + 2, 4 * i + 3, false, first);
    }
    TDrawingGroupBuilder group;
    TSheet& sheet = file->ActiveSheet();
    sheet.Drawing = std::make_unique<TMiscRecordList>();
    drawing.SaveTo(group, *sheet.Drawing);
    group.SaveTo(file->Workbook().Globals->DrawingGroup);
    file->Drawings().Clear();
    return file;
}

// n fixed group boxes of two option buttons each: the rows of each box
// deleted, from the last; the box stays, its buttons go.
double DeleteRowsUnderFixedGroupBoxes(int32_t n)
{
    auto file = BookOfBoxedButtonsAnchored(n, TZvAnchorType::DontMoveAndDontResize, TZvAnchorType::MoveAndResize);
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i)
        file->DeleteRange(TXlsCellRange::Create(4 * i + 1, 1, 4 * i + 4, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n group boxes of two fixed option buttons each: the rows of each box
// deleted, from the last; the box goes, its group keeping its buttons.
double DeleteRowsOfBoxesKeepingTheirButtons(int32_t n)
{
    auto file = BookOfBoxedButtonsAnchored(n, TZvAnchorType::MoveAndResize, TZvAnchorType::DontMoveAndDontResize);
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i)
        file->DeleteRange(TXlsCellRange::Create(4 * i + 1, 1, 4 * i + 4, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// A button running a macro and an option button in turn, n of each.
double AddMacroButtonsAndOptionButtonsInTurn(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        AddButton(*file, RowAnchor(2 * i), u"Run", u"", u"Macro1");
        AddRadioButton(*file, RowAnchor(2 * i + 1), u"pick", u"");
    }
    return Since(start);
}

// A cell below 2n rows moved down one row and back, n times in all.
double MoveACellDownAndBackBelowRows(TXlsFile& file, int32_t n)
{
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file.MoveRange(TXlsCellRange::Create(2 * n + 5 + i % 2, 3, 2 * n + 5 + i % 2, 3), 2 * n + 6 - i % 2, 3,
                       TFlxInsertMode::NoneDown);
    return Since(start);
}

// n comments, one every other row: a row inserted at the top n times.
double InsertRowsBesideComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->SetCommentText(2 * i + 1, 1, u"note");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n pictures, one every other row: the first row deleted n times.
double DeleteRowsBesidePictures(int32_t n)
{
    auto file = BookOfPictures(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n copies of an embedded chart below it: a row inserted at the top n times.
double InsertRowsBesideCharts(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    file.SetActiveSheetIndex(2);
    const TClientAnchor at = ListXlsCharts(file, 1).at(0)->Anchor;
    file.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, 1, at.Row2 + 1, at.Col2 + 1), at.Row2 + 2, 1, n - 1,
                            TFlxInsertMode::ShiftRowDown);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// The sheet holding two charts copied n times; the copies deleted one by one
// from the last.
double DeleteEverySheetHoldingAChart(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    file.InsertAndCopySheets(2, 3, n);
    ListXlsCharts(file, 2);
    const auto start = TClock::now();
    for (int32_t s = 2 + n; s >= 3; --s) {
        file.SetActiveSheetIndex(s);
        file.DeleteSheets(1);
    }
    return Since(start);
}

// The sheet holding two charts copied one copy at a time, n times.
double CopyASheetHoldingAChartOneAtATime(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file.InsertAndCopySheets(2, 3, 1);
    return Since(start);
}

// A row inserted n times at the top of the sheet n embedded charts name: every
// link moves at each insertion.
double InsertRowsOnTheDataOfCharts(int32_t n)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::TestDataFile("biff8/poi__WithThreeCharts.xls")));
    file.SetActiveSheetIndex(2);
    const TClientAnchor at = ListXlsCharts(file, 1).at(0)->Anchor;
    file.InsertAndCopyRange(TXlsCellRange::Create(at.Row1 + 1, 1, at.Row2 + 1, at.Col2 + 1), at.Row2 + 2, 1, n - 1,
                            TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 8), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n shapes holding a text and a hyperlink and n linked check boxes, one
// every other row: n times in turn a row inserted at the top, the first row
// deleted, the first two rows moved down and the first row copied below.
double RangeEditsBesideShapesWithTextsAndLinks(int32_t n)
{
    auto file = NewBook();
    TDrawingHyperlink link;
    link.Target = u"https://example.com/";
    for (int32_t i = 0; i < n; ++i) {
        TObjectProperties p;
        p.Anchor = RowAnchor(2 * i + 4);
        const int32_t shape = AddAutoShape(*file, p, 1);
        SetObjectText(*file, shape, u"", Text("Shape text ", i));
        SetObjectHyperlink(*file, shape, u"", link);
        AddCheckbox(*file, RowAnchor(2 * i + 5), u"box", 0, TCellAddress::CreateAbsolute(2 * i + 5, 8, true, true),
                    u"");
    }
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        switch (i % 4) {
        case 0: file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown); break;
        case 1: file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown); break;
        case 2: file->MoveRange(TXlsCellRange::Create(1, 1, 2, 3), 3, 1, TFlxInsertMode::NoneDown); break;
        default: file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 3), 2, 1, 1, TFlxInsertMode::ShiftRowDown);
        }
    return Since(start);
}

// A row inserted and deleted n times below n rows of formulas of the same
// sheet, each naming its own row.
double EditBelowASheetOfFormulas(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        file->SetCellFormula(r, 2, u"=A" + Text("", r) + u"*2", -1);
    }
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(n + 2, 1, n + 2, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(n + 2, 1, n + 2, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// n sheets, the last holding a note: the first deleted n - 1 times, one by
// one, the drawing group standing beside.
double DeleteSheetsBesideOneThatDraws(int32_t n)
{
    auto file = NewBookOfSheets(n);
    file->SetActiveSheetIndex(n);
    file->SetCommentText(1, 1, u"note");
    const auto start = TClock::now();
    for (int32_t i = 1; i < n; ++i) {
        file->SetActiveSheetIndex(1);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n sheets, each with a rule and a name naming the next: the first moved to
// the middle n times (copied there, the source deleted).
double MoveTheFirstSheetToTheMiddleBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopySheets(1, n / 2 + 1, 1);
        file->SetActiveSheetIndex(1);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n sheets, each with a rule and a name: the sheets of another book of n
// such sheets copied in, one call each.
double CopySheetsFromFileOneByOneBesideRulesAndNames(int32_t n)
{
    auto source = SheetsWithRulesAndNames(n);
    auto file = SheetsWithRulesAndNames(n);
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Own", s));
    }
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        file->CopySheetsFromFile({i}, file->GetSheetCount() + 1, source.get());
    return Since(start);
}

// n sheets, each with a rule and a name naming the next, every other one
// hidden: the hidden ones deleted one by one from the last.
double DeleteHiddenSheetsBesideRulesAndNames(int32_t n)
{
    auto file = SheetsWithRulesAndNames(n);
    for (int32_t s = 2; s <= n; s += 2) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetVisibility(1);
    }
    const auto start = TClock::now();
    for (int32_t s = n - n % 2; s >= 2; s -= 2) {
        file->SetActiveSheetIndex(s);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// --- Loaded books holding charts -----------------------------------------------

const std::string kChartDrawNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const std::string kChartANs = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string kChartCNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

std::string LoadedChartCorner(int32_t col, int32_t row)
{
    return "<xdr:col>" + Num(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + Num(row) +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff>";
}

// A chart part of one line series: its name, categories and values on
// the data sheet, rows first to first + 4.
std::string LoadedChartPart(int32_t first)
{
    const auto ref = [&](const char* col) {
        return std::string("Data!$") + col + "$" + Num(first) + ":$" + col + "$" + Num(first + 4);
    };
    return "<c:chartSpace xmlns:c=\"" + kChartCNs + "\"><c:chart><c:plotArea><c:lineChart><c:ser><c:idx val=\"0\"/>"
           "<c:tx><c:strRef><c:f>Data!$C$" + Num(first) + "</c:f></c:strRef></c:tx><c:cat><c:numRef><c:f>" +
           ref("A") + "</c:f></c:numRef></c:cat><c:val><c:numRef><c:f>" + ref("B") +
           "</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
           "<c:catAx><c:axId val=\"1\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/>"
           "<c:crossAx val=\"1\"/></c:valAx></c:plotArea><c:legend/></c:chart></c:chartSpace>";
}

// A package of four sheets: "Data" of n rows, "Charts" holding n embedded
// charts each naming five rows of Data, a chart sheet naming them too, and
// "Other", empty.
std::vector<uint8_t> LoadedChartsPackage(int32_t n)
{
    TLoadPackage p;
    const std::string chartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
    const std::string drawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";
    std::string rows;
    for (int32_t r = 1; r <= n + 5; ++r)
        rows += "<row r=\"" + Num(r) + "\"><c r=\"A" + Num(r) + "\"><v>" + Num(r) + "</v></c><c r=\"B" + Num(r) +
                "\"><v>" + Num(2 * r) + "</v></c></row>";
    p.Add("xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"" + kLoadMainNs + "\"><sheetData>" + rows + "</sheetData></worksheet>", kSheetType);
    const auto frame = [](int32_t row, const std::string& id) {
        return "<xdr:twoCellAnchor><xdr:from>" + LoadedChartCorner(1, row) + "</xdr:from><xdr:to>" +
               LoadedChartCorner(6, row + 1) + "</xdr:to><xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" +
               Num(row + 2) + "\" name=\"Chart " + id + "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
               "<a:graphic><a:graphicData uri=\"" + kChartCNs + "\"><c:chart r:id=\"" + id +
               "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
    };
    const std::string drawingHead = "<xdr:wsDr xmlns:xdr=\"" + kChartDrawNs + "\" xmlns:a=\"" + kChartANs +
                                    "\" xmlns:c=\"" + kChartCNs + "\" xmlns:r=\"" + kLoadRelNs + "\">";
    std::string frames;
    for (int32_t i = 0; i < n; ++i) {
        const std::string id = "rIdChart" + Num(i + 1);
        frames += frame(2 * i, id);
        p.Add("xl/charts/chart" + Num(i + 1) + ".xml", LoadedChartPart(i + 1), chartType);
        p.Relate("xl/drawings/drawing1.xml", id, "chart", "../charts/chart" + Num(i + 1) + ".xml");
    }
    p.Add("xl/drawings/drawing1.xml", drawingHead + frames + "</xdr:wsDr>", drawingType);
    p.Add("xl/worksheets/sheet2.xml",
          "<worksheet xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs +
              "\"><sheetData/><drawing r:id=\"rIdDrawing\"/></worksheet>",
          kSheetType);
    p.Relate("xl/worksheets/sheet2.xml", "rIdDrawing", "drawing", "../drawings/drawing1.xml");
    p.Add("xl/chartsheets/sheet1.xml",
          "<chartsheet xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs +
              "\"><sheetPr/><drawing r:id=\"rIdDrawing\"/></chartsheet>",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml");
    p.Relate("xl/chartsheets/sheet1.xml", "rIdDrawing", "drawing", "../drawings/drawing2.xml");
    p.Add("xl/drawings/drawing2.xml", drawingHead + frame(0, "rIdChart0") + "</xdr:wsDr>", drawingType);
    p.Relate("xl/drawings/drawing2.xml", "rIdChart0", "chart", "../charts/chart0.xml");
    p.Add("xl/charts/chart0.xml", LoadedChartPart(1), chartType);
    p.Relate("xl/workbook.xml", "rIdS1", "worksheet", "worksheets/sheet1.xml");
    p.Relate("xl/workbook.xml", "rIdS2", "worksheet", "worksheets/sheet2.xml");
    p.Relate("xl/workbook.xml", "rIdS3", "chartsheet", "chartsheets/sheet1.xml");
    p.Add("xl/worksheets/sheet3.xml", "<worksheet xmlns=\"" + kLoadMainNs + "\"><sheetData/></worksheet>", kSheetType);
    p.Relate("xl/workbook.xml", "rIdS4", "worksheet", "worksheets/sheet3.xml");
    p.Add("xl/workbook.xml",
          "<workbook xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs +
              "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rIdS1\"/><sheet name=\"Charts\" sheetId=\"2\" "
              "r:id=\"rIdS2\"/><sheet name=\"Chart1\" sheetId=\"3\" r:id=\"rIdS3\"/><sheet name=\"Other\" "
              "sheetId=\"4\" r:id=\"rIdS4\"/></sheets></workbook>",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    return p.Build();
}

// A chart substream of one series whose name, categories and values name
// the sheet of extern index 0, rows first to first + 4 (0-based).
std::vector<test::TRec> LoadedBiff8ChartRecords(unsigned first)
{
    using test::Bytes;
    const test::TRec begin{0x1033, {}}, end{0x1034, {}};
    const auto link = [first](unsigned id, unsigned col, unsigned last) {
        return test::TRec{0x1051, Bytes().u8(id).u8(2).u16(0).u16(0).u16(11).u8(0x3B).u16(0).u16(first)
                                      .u16(first + last).u16(col).u16(col).v};
    };
    return {test::Bof(0x20), {0x1001, {0, 0}}, {0x1002, std::vector<uint8_t>(16, 0)}, begin,
            {0x1003, Bytes().u16(1).u16(1).u16(5).u16(5).u16(1).u16(0).v}, begin, link(0, 2, 0), link(1, 1, 4),
            link(2, 0, 4), {0x1051, Bytes().u8(3).u8(1).u16(0).u16(0).u16(0).v},
            {0x1006, Bytes().u16(0xFFFF).u16(0).u16(0).u16(0).v}, begin,
            {0x1007, Bytes().u32(0xFF).u16(0).u16(0).u16(1).u16(8).v}, end, {0x1045, Bytes().u16(0).v}, end,
            {0x1041, Bytes().u16(0).zeros(16).v}, begin, {0x101D, Bytes().u16(0).zeros(16).v}, begin, end,
            {0x101D, Bytes().u16(1).zeros(16).v}, begin, end, {0x1014, std::vector<uint8_t>(20, 0)}, begin,
            {0x1018, Bytes().u16(0).v}, {0x1015, std::vector<uint8_t>(20, 0)}, begin, end, end, end, end,
            test::Eof()};
}

// A BIFF8 book of two sheets: the first holds n rows of data and n embedded
// charts, each naming five rows of it, and as many records of a kind the
// reader keeps unread as asked; the second is empty.
std::unique_ptr<TXlsFile> LoadedBiff8Charts(int32_t n, int32_t keptRecords = 0)
{
    using test::Bytes;
    std::vector<test::EscherBytes> shapes;
    for (int32_t i = 0; i < n; ++i) {
        Bytes anchor, sp;
        const auto row = static_cast<unsigned>(2 * i);
        for (unsigned w : {0u, 4u, 0u, row, 0u, 9u, 0u, row + 1, 0u})
            anchor.u16(w);
        sp.u32(static_cast<uint32_t>(1025 + i)).u32(0xA00);
        shapes.push_back(test::EscherBox(0xF004, {test::EscherRecord(0x12, 0xF00A, sp.v),
                                                  test::EscherRecord(0, 0xF010, anchor.v),
                                                  test::EscherRecord(0, 0xF011, {})}));
    }
    size_t shapeBytes = 0;
    for (const auto& shape : shapes)
        shapeBytes += shape.size();
    test::EscherBytes head = test::EscherRecord(0xF, 0xF002, {});
    test::EscherBytes group = test::EscherRecord(0xF, 0xF003, {});
    const auto put32 = [](test::EscherBytes& b, size_t value) {
        for (int k = 0; k < 4; ++k)
            b[4 + k] = static_cast<uint8_t>(value >> (8 * k));
    };
    put32(group, shapeBytes);
    put32(head, shapeBytes + group.size());
    const std::vector<test::TRec> externs{{0x01AE, Bytes().u16(2).u16(0x0401).v},
                                          {0x0017, Bytes().u16(1).u16(0).u16(0).u16(0).v}};
    test::TBiff8Book book = test::DrawingBook(test::JoinBytes({head, group, shapes.at(0)}), {}, externs);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            test::AddToSheet(book, 0, {0x00EC, shapes[static_cast<size_t>(i)]});
        Bytes obj;
        obj.u16(0x15).u16(0x12).u16(0x05).u16(static_cast<unsigned>(i + 1)).u16(0x6011).zeros(12).u32(0);
        test::AddToSheet(book, 0, {0x005D, obj.v});
        for (const test::TRec& r : LoadedBiff8ChartRecords(static_cast<unsigned>(i)))
            test::AddToSheet(book, 0, r);
    }
    for (int32_t k = 0; k < keptRecords; ++k)
        test::AddToSheet(book, 0, {0x0899, Bytes().u32(static_cast<uint32_t>(k)).v});
    for (int32_t r = 0; r < n + 5; ++r) {
        test::AddToSheet(book, 0, {0x0203, Bytes().u16(static_cast<unsigned>(r)).u16(0).u16(15).f64(r + 1.0).v});
        test::AddToSheet(book, 0, {0x0203, Bytes().u16(static_cast<unsigned>(r)).u16(1).u16(15).f64(2.0 * r).v});
    }
    book.Globals.insert(book.Globals.begin() + 3, test::BoundSheet("Other"));
    book.Sheets.push_back({test::Bof(0x10), test::Eof()});
    return OpenBytes(test::CompoundFile({{u"Workbook", book.Build()}}));
}

// A row inserted and deleted n times at the row given on the given sheet of
// a loaded book.
double InsertAndDeleteRowsOfLoadedSheet(TXlsFile& file, int32_t sheet, int32_t n, int32_t row = 1)
{
    file.SetActiveSheetIndex(sheet);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file.InsertAndCopyRange(TXlsCellRange::Create(row, 1, row, 1), TFlxInsertMode::ShiftRowDown);
        file.DeleteRange(TXlsCellRange::Create(row + 1, 1, row + 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

double EditTheDataOfLoadedXlsxCharts(int32_t n)
{
    auto file = OpenBytes(LoadedChartsPackage(n));
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

// Below the charts: nothing moves.
double EditTheSheetOfLoadedXlsxCharts(int32_t n)
{
    auto file = OpenBytes(LoadedChartsPackage(n));
    return InsertAndDeleteRowsOfLoadedSheet(*file, 2, n, 2 * n + 4);
}

double EditBesideLoadedXlsxCharts(int32_t n)
{
    auto file = OpenBytes(LoadedChartsPackage(n));
    return InsertAndDeleteRowsOfLoadedSheet(*file, 4, n);
}

double EditTheSheetOfLoadedBiff8Charts(int32_t n)
{
    auto file = LoadedBiff8Charts(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

double EditBesideLoadedBiff8Charts(int32_t n)
{
    auto file = LoadedBiff8Charts(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 2, n);
}

// Four charts among n records kept unread on their sheet.
double EditTheSheetOfFewBiff8ChartsAmongKeptRecords(int32_t n)
{
    auto file = LoadedBiff8Charts(4, n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

// A loaded BIFF5 sheet whose one embedded chart names its own cells, and
// n - 1 copies of the sheet after it, each chart naming its own sheet.
std::unique_ptr<TXlsFile> LoadedBiff5Charts(int32_t n)
{
    auto file = std::make_unique<TXlsFile>();
    file->Open(Utf8ToUtf16(zvbench::TestDataFile("biff5/sheetjs__pivot_table_test.xls")));
    file->InsertAndCopySheets(2, 3, n - 1);
    return file;
}

double EditTheSheetOfLoadedBiff5Charts(int32_t n)
{
    auto file = LoadedBiff5Charts(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 2, n);
}

double EditBesideLoadedBiff5Charts(int32_t n)
{
    auto file = LoadedBiff5Charts(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

// --- Object edits between questions of what a sheet's objects name --------------

// n protected ranges, one every other row: a cell below them moved down
// and back n times.
double MoveACellBelowProtectedRanges(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i) {
        TProtectedRange range;
        range.Name = u"Input " + Utf8ToUtf16(std::to_string(i));
        range.Ranges = {TXlsCellRange::Create(2 * i + 1, 1, 2 * i + 1, 1)};
        file->AddProtectedRange(range);
    }
    return MoveACellDownAndBackBelowRows(*file, n);
}

// n one-column tables, one every third row, or n selected cells, one
// every other row: a cell below them moved down and back n times.
double MoveACellBelowTablesOrSelection(int32_t n, bool tables)
{
    auto file = NewBook();
    std::vector<TXlsCellRange> selected;
    for (int32_t i = 0; i < n; ++i) {
        if (tables) {
            TTableDefinition table;
            table.Name = u"Table" + Utf8ToUtf16(std::to_string(i + 1));
            table.Range = TXlsCellRange::Create(3 * i + 1, 1, 3 * i + 2, 1);
            file->AddTable(table);
        } else {
            selected.push_back(TXlsCellRange::Create(2 * i + 1, 1, 2 * i + 1, 1));
        }
    }
    if (!tables)
        file->SetSelection(selected);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->MoveRange(TXlsCellRange::Create(3 * n + 5 + i % 2, 3, 3 * n + 5 + i % 2, 3), 3 * n + 6 - i % 2, 3,
                        TFlxInsertMode::NoneDown);
    return Since(start);
}

// n check boxes on the first sheet linked to its cells; then n times, in
// turn, a linked check box added there (or a link set, or the last object
// deleted) and a row inserted on the second sheet, which asks what the
// first sheet's objects name.
double EditAControlThenInsertOnAnotherSheet(int32_t n, int kind)
{
    auto file = NewBookOfSheets(2);
    for (int32_t i = 0; i < n; ++i)
        AddCheckbox(*file, RowAnchor(i), u"box", 1, TCellAddress::Create(1 + 2 * i, 4), u"");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->SetActiveSheetIndex(1);
        if (kind == 0)
            AddCheckbox(*file, RowAnchor(n + i), u"box", 1, TCellAddress::Create(1 + 2 * i, 5), u"");
        else if (i % 2 == 0)
            SetObjectLinkedCell(*file, 1 + i / 2, TCellAddress::Create(2 + 2 * i, 6));
        else
            DeleteObject(*file, GetObjectCount(*file));
        file->SetActiveSheetIndex(2);
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

double AddAControlThenInsertOnAnotherSheet(int32_t n) { return EditAControlThenInsertOnAnotherSheet(n, 0); }
double LinkOrDeleteAControlThenInsertOnAnotherSheet(int32_t n) { return EditAControlThenInsertOnAnotherSheet(n, 1); }


// --- Loaded books of pictures and grouped shapes --------------------------------

// A package of one sheet whose drawing holds n pictures (columns B to D) and
// n groups of two rectangles (columns F to I), each pair over two rows of
// its own, one row apart from the next; the pictures share one image.
std::vector<uint8_t> LoadedPicturesAndGroupsPackage(int32_t n)
{
    TLoadPackage p;
    const std::string xfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm>"
                             "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
    const auto anchor = [](int32_t col1, int32_t row, int32_t col2, const std::string& object) {
        return "<xdr:twoCellAnchor><xdr:from>" + LoadedChartCorner(col1, 2 * row) + "</xdr:from><xdr:to>" +
               LoadedChartCorner(col2, 2 * row + 1) + "</xdr:to>" + object + "<xdr:clientData/></xdr:twoCellAnchor>";
    };
    std::string objects;
    int32_t id = 2;
    for (int32_t i = 0; i < n; ++i) {
        objects += anchor(1, i, 3,
                          "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + Num(id++) + "\" name=\"Picture " + Num(i) +
                              "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rIdImage\"/>"
                              "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>" + xfrm +
                              "</xdr:spPr></xdr:pic>");
        std::string shapes;
        for (int k = 0; k < 2; ++k)
            shapes += "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + Num(id++) +
                      "\" name=\"Rectangle\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + xfrm + "</xdr:spPr></xdr:sp>";
        objects += anchor(5, i, 8,
                          "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"" + Num(id++) + "\" name=\"Group " + Num(i) +
                              "\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
                              "<a:ext cx=\"200\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"200\" cy=\"100\"/>"
                              "</a:xfrm></xdr:grpSpPr>" + shapes + "</xdr:grpSp>");
    }
    const std::vector<uint8_t> png = Png(1);
    p.Add("xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
    p.Add("xl/drawings/drawing1.xml",
          "<xdr:wsDr xmlns:xdr=\"" + kChartDrawNs + "\" xmlns:a=\"" + kChartANs + "\" xmlns:r=\"" + kLoadRelNs + "\">" +
              objects + "</xdr:wsDr>",
          "application/vnd.openxmlformats-officedocument.drawing+xml");
    p.Relate("xl/drawings/drawing1.xml", "rIdImage", "image", "../media/image1.png");
    p.Add("xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs +
              "\"><sheetData/><drawing r:id=\"rIdDrawing\"/></worksheet>",
          kSheetType);
    p.Relate("xl/worksheets/sheet1.xml", "rIdDrawing", "drawing", "../drawings/drawing1.xml");
    p.Relate("xl/workbook.xml", "rIdS1", "worksheet", "worksheets/sheet1.xml");
    p.Add("xl/workbook.xml",
          "<workbook xmlns=\"" + kLoadMainNs + "\" xmlns:r=\"" + kLoadRelNs +
              "\"><sheets><sheet name=\"Objects\" sheetId=\"1\" r:id=\"rIdS1\"/></sheets></workbook>",
          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    return p.Build();
}

// A BIFF5 book of one sheet holding n pictures (OBJ and IMDATA), columns B
// to D, one every three rows; each of an image of its own, or all of one.
std::unique_ptr<TXlsFile> LoadedBiff5Pictures(int32_t n, bool oneImage = false)
{
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, 0x0500), {0x0085, test::Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v}, test::Eof()};
    book.Sheets.push_back({test::Bof(0x10, 0x0500)});
    for (int32_t i = 0; i < n; ++i) {
        const auto row = static_cast<unsigned>(3 * i);
        test::Bytes obj;
        obj.u32(1).u16(8).u16(static_cast<unsigned>(i + 1)).u16(0x06);
        for (unsigned v : {1u, 0u, row, 0u, 3u, 0u, row + 2, 0u})
            obj.u16(v);
        obj.zeros(8);
        book.Sheets[0].push_back({0x005D, obj.v});
        test::Bytes wmf;
        wmf.u16(8).u16(100).u16(50).u16(0).u16(1).u16(9).u16(0).u16(3).u32(oneImage ? 0u : static_cast<uint32_t>(i)).zeros(64);
        test::Bytes imdata;
        imdata.u16(2).u16(1).u32(static_cast<uint32_t>(wmf.v.size())).append(wmf.v);
        book.Sheets[0].push_back({0x007F, imdata.v});
    }
    book.Sheets[0].push_back(test::Eof());
    return OpenBytes(test::CompoundFile({{u"Book", book.Build()}}));
}

// n times in turn, on the columns given (1-based, both ends) of every row
// from the top: a row inserted, the first row deleted, the first two rows
// moved down, the first row copied below, a column inserted and deleted at
// the first column. Objects lying left of the columns stay.
double RangeEditsOnColumns(TXlsFile& file, int32_t n, int32_t first, int32_t last)
{
    file.SetActiveSheetIndex(1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        switch (i % 5) {
        case 0: file.InsertAndCopyRange(TXlsCellRange::Create(1, first, 1, last), TFlxInsertMode::ShiftRowDown); break;
        case 1: file.DeleteRange(TXlsCellRange::Create(1, first, 1, last), TFlxInsertMode::ShiftRowDown); break;
        case 2: file.MoveRange(TXlsCellRange::Create(1, first, 2, last), 3, first, TFlxInsertMode::NoneDown); break;
        case 3:
            file.InsertAndCopyRange(TXlsCellRange::Create(1, first, 1, last), 2, first, 1, TFlxInsertMode::ShiftRowDown);
            break;
        default:
            file.InsertAndCopyRange(TXlsCellRange::Create(1, first, MaxRow() + 1, first), TFlxInsertMode::ShiftColRight);
            file.DeleteRange(TXlsCellRange::Create(1, first, MaxRow() + 1, first), TFlxInsertMode::ShiftColRight);
        }
    return Since(start);
}

double RangeEditsBesideLoadedXlsxPicturesAndGroups(int32_t n)
{
    auto file = OpenBytes(LoadedPicturesAndGroupsPackage(n));
    return RangeEditsOnColumns(*file, n, 12, 14);
}

// Every edit moves every object (a picture and a group per row pair).
double InsertAndDeleteRowsOnLoadedXlsxPicturesAndGroups(int32_t n)
{
    auto file = OpenBytes(LoadedPicturesAndGroupsPackage(n));
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

double InsertAndDeleteRowsBelowLoadedXlsxPicturesAndGroups(int32_t n)
{
    auto file = OpenBytes(LoadedPicturesAndGroupsPackage(n));
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n, 2 * n + 4);
}

double RangeEditsBesideLoadedBiff5Pictures(int32_t n)
{
    auto file = LoadedBiff5Pictures(n);
    return RangeEditsOnColumns(*file, n, 12, 14);
}

double InsertAndDeleteRowsOnLoadedBiff5Pictures(int32_t n)
{
    auto file = LoadedBiff5Pictures(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

double InsertAndDeleteRowsBelowLoadedBiff5Pictures(int32_t n)
{
    auto file = LoadedBiff5Pictures(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n, 3 * n + 4);
}

// A BIFF8 book of one sheet whose drawing holds n rectangles (columns B to
// D) and n groups of two rectangles (columns F to I), each pair over two
// rows of its own, one row apart from the next.
std::unique_ptr<TXlsFile> LoadedBiff8ShapesAndGroups(int32_t n)
{
    using test::Bytes;
    uint32_t shapeId = 1024;
    const auto sp = [&shapeId](uint16_t pre, uint32_t flags) {
        return test::EscherRecord(pre, 0xF00A, Bytes().u32(shapeId++).u32(flags).v);
    };
    const auto anchor = [](unsigned col1, unsigned row, unsigned col2) {
        Bytes a;
        for (unsigned w : {0u, col1, 0u, row, 0u, col2, 0u, row + 1, 0u})
            a.u16(w);
        return test::EscherRecord(0, 0xF010, a.v);
    };
    const auto obj = [](unsigned kind, unsigned id) {
        return test::TRec{0x005D, Bytes().u16(0x15).u16(0x12).u16(kind).u16(id).u16(0x6011).zeros(12).u32(0).v};
    };
    const auto withLength = [](test::EscherBytes header, size_t length) {
        for (int k = 0; k < 4; ++k)
            header[4 + static_cast<size_t>(k)] = static_cast<uint8_t>(length >> (8 * k));
        return header;
    };
    const test::EscherBytes noBounds(16, 0);
    // Each piece is the body of one MSODRAWING record, the OBJ after it.
    std::vector<std::pair<test::EscherBytes, test::TRec>> pieces;
    unsigned objId = 1;
    for (int32_t i = 0; i < n; ++i) {
        const auto row = static_cast<unsigned>(2 * i);
        pieces.push_back({test::EscherBox(0xF004, {sp(0x12, 0xA00), anchor(1, row, 3), test::EscherRecord(0, 0xF011, {})}),
                          obj(2, objId++)});
        const test::EscherBytes group = test::EscherBox(
            0xF004, {test::EscherRecord(1, 0xF009, noBounds), sp(0x02, 0x201), anchor(5, row, 8),
                     test::EscherRecord(0, 0xF011, {})});
        std::vector<test::EscherBytes> children;
        for (int k = 0; k < 2; ++k)
            children.push_back(test::EscherBox(
                0xF004, {sp(0x12, 0xA02), test::EscherRecord(0, 0xF00F, Bytes().u32(0).u32(0).u32(100).u32(100).v),
                         test::EscherRecord(0, 0xF011, {})}));
        const test::EscherBytes header =
            withLength(test::EscherRecord(0xF, 0xF003, {}), group.size() + children[0].size() + children[1].size());
        pieces.push_back({test::JoinBytes({header, group}), obj(0, objId++)});
        for (const test::EscherBytes& child : children)
            pieces.push_back({child, obj(2, objId++)});
    }
    const test::EscherBytes patriarch =
        test::EscherBox(0xF004, {test::EscherRecord(1, 0xF009, noBounds), sp(0x02, 0x005)});
    size_t shapeBytes = patriarch.size();
    for (const auto& piece : pieces)
        shapeBytes += piece.first.size();
    const test::EscherBytes group = withLength(test::EscherRecord(0xF, 0xF003, {}), shapeBytes);
    const test::EscherBytes head = withLength(test::EscherRecord(0xF, 0xF002, {}), shapeBytes + group.size());
    test::TBiff8Book book =
        test::DrawingBook(test::JoinBytes({head, group, patriarch, pieces.at(0).first}), {pieces.at(0).second});
    for (size_t i = 1; i < pieces.size(); ++i) {
        test::AddToSheet(book, 0, {0x00EC, pieces[i].first});
        test::AddToSheet(book, 0, pieces[i].second);
    }
    return OpenBytes(test::CompoundFile({{u"Workbook", book.Build()}}));
}

double RangeEditsBesideLoadedBiff8ShapesAndGroups(int32_t n)
{
    auto file = LoadedBiff8ShapesAndGroups(n);
    return RangeEditsOnColumns(*file, n, 12, 14);
}

double InsertAndDeleteRowsOnLoadedBiff8ShapesAndGroups(int32_t n)
{
    auto file = LoadedBiff8ShapesAndGroups(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n);
}

double InsertAndDeleteRowsBelowLoadedBiff8ShapesAndGroups(int32_t n)
{
    auto file = LoadedBiff8ShapesAndGroups(n);
    return InsertAndDeleteRowsOfLoadedSheet(*file, 1, n, 2 * n + 4);
}

// n loaded .xlsx sheets of rules and names naming the next: the first moved
// to the middle n times (copied there, the source deleted).
double MoveTheFirstOfManyLoadedSheetsToTheMiddle(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(n, 4, kRules | kNamingNext));
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopySheets(1, n / 2 + 1, 1);
        file->SetActiveSheetIndex(1);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n copies of a loaded BIFF5 sheet of notes, names and 3-D formulas: the
// first deleted one by one until one is left.
double DeleteManyBiff5SheetsFromTheFirst(int32_t n)
{
    auto file = LoadedBiff5Sheets(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i < n; ++i) {
        file->SetActiveSheetIndex(1);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// n copies of a loaded BIFF5 sheet, each with a local name: the last deleted
// one by one until one is left.
double DeleteManyBiff5SheetsFromTheLast(int32_t n)
{
    auto file = LoadedBiff5Sheets(n);
    const auto start = TClock::now();
    for (int32_t i = n; i > 1; --i) {
        file->SetActiveSheetIndex(i);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// A BIFF8 book of n sheets: sheet i holds a number, a formula naming the
// next sheet and a local name of its cells; the EXTERNSHEET entries run on
// in CONTINUE records.
std::unique_ptr<TXlsFile> LoadedBiff8SheetsWithNames(int32_t n)
{
    using test::Bytes;
    const auto sheets = static_cast<unsigned>(n);
    std::vector<std::string> sheetNames;
    for (unsigned i = 0; i < sheets; ++i)
        sheetNames.push_back("S" + std::to_string(i + 1));
    test::TBiff8Book book = test::SimpleBook(sheetNames);
    std::vector<test::TRec> globals;
    globals.push_back({0x01AE, Bytes().u16(sheets).u16(0x0401).v});
    Bytes entries = Bytes().u16(sheets);
    for (unsigned i = 0; i < sheets; ++i)
        entries.u16(0).u16(i).u16(i);
    for (size_t at = 0; at < entries.v.size(); at += 8224)
        globals.push_back({at == 0 ? 0x0017u : 0x003Cu,
                           std::vector<uint8_t>(entries.v.begin() + static_cast<std::ptrdiff_t>(at),
                                                entries.v.begin() + static_cast<std::ptrdiff_t>(
                                                                        std::min(at + 8224, entries.v.size())))});
    for (unsigned i = 0; i < sheets; ++i) {
        // Local "Block" = S<i+1>!$A$1:$B$5
        const Bytes area = Bytes().u8(0x3B).u16(i).u16(0).u16(4).u16(0).u16(1);
        globals.push_back({0x0018, Bytes().u16(0).u8(0).u8(5).u16(static_cast<unsigned>(area.v.size())).u16(0)
                                       .u16(i + 1).u32(0).u8(0).chars("Block").append(area.v).v});
    }
    book.Globals.insert(book.Globals.end() - 1, globals.begin(), globals.end());
    for (unsigned i = 0; i < sheets; ++i) {
        const unsigned next = (i + 1) % sheets;
        const Bytes tokens = Bytes().u8(0x3A).u16(next).u16(0).u16(0xC000);
        test::AddToSheet(book, i, test::Number(0, 0, 15, i));
        test::AddToSheet(book, i, {0x0006, Bytes().u16(1).u16(1).u16(15).f64(0).u16(0).u32(0)
                                               .u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v).v});
    }
    return OpenBytes(test::CompoundFile({{u"Workbook", book.Build()}}));
}

// A loaded book of n sheets holding names: 0 BIFF8, 1 BIFF5, 2 .xlsx.
std::unique_ptr<TXlsFile> LoadedBookOfNamedSheets(int32_t n, int kind)
{
    if (kind == 0)
        return LoadedBiff8SheetsWithNames(n);
    if (kind == 1)
        return LoadedBiff5Sheets(n);
    return OpenBytes(LayeredPackage(n, 1, kRules | kNamingNext));
}

// Each of the n sheets of a loaded book holding names renamed.
double RenameEachSheetOfALoadedBook(int32_t n, int kind)
{
    auto file = LoadedBookOfNamedSheets(n, kind);
    const auto start = TClock::now();
    for (int32_t s = 1; s <= n; ++s) {
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetName(Text("Renamed", s));
    }
    return Since(start);
}

// The sheets of a loaded book holding names deleted one by one, from the
// first (at = 0), the middle (1) or the last (2), until one is left.
double DeleteSheetsOfALoadedBook(int32_t n, int kind, int at)
{
    auto file = LoadedBookOfNamedSheets(n, kind);
    const auto start = TClock::now();
    for (int32_t left = n; left > 1; --left) {
        file->SetActiveSheetIndex(at == 0 ? 1 : at == 1 ? (left + 1) / 2 : left);
        file->DeleteSheets(1);
    }
    return Since(start);
}

// A sheet holding a rule and a name copied from another book n times, to
// the end of a book of n sheets holding rules and names.
double CopyASheetFromAnotherBookNTimes(int32_t n)
{
    auto source = SheetsWithRulesAndNames(1);
    auto file = SheetsWithRulesAndNames(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopySheets(1, file->GetSheetCount() + 1, 1, source.get());
    return Since(start);
}

// 2n sheets holding rules and names: the last deleted n times, each time
// a sheet of the middle made active, hidden and shown.
double ActivateAndHideASheetAfterEachDeletion(int32_t n)
{
    auto file = SheetsWithRulesAndNames(2 * n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->SetActiveSheetIndex(file->GetSheetCount());
        file->DeleteSheets(1);
        file->SetActiveSheetIndex(file->GetSheetCount() / 2);
        file->SetActiveSheetVisibility(0);
        file->SetActiveSheetVisibility(2);
    }
    return Since(start);
}

// n pictures, one every other row: a row below them all deleted n times,
// then a column right of them inserted n times; neither moves a picture.
double EditAfterTheLastPicture(int32_t n)
{
    auto file = BookOfPictures(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->DeleteRange(TXlsCellRange::Create(2 * n + 10, 1, 2 * n + 10, 1), TFlxInsertMode::ShiftRowDown);
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 20, 1, 20), TFlxInsertMode::ShiftColRight);
    return Since(start);
}

// n option buttons of one group, one every other row: the rows of each
// deleted, from the last.
double DeleteTheRowOfEachOptionButtonFromTheLast(int32_t n)
{
    auto file = BookOfOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = n - 1; i >= 0; --i) {
        const zv::TClientAnchor at = RowAnchor(i);
        file->DeleteRange(TXlsCellRange::Create(at.Row1, 1, at.Row2, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// n comments, one every other row: a cell below them moved down and back,
// n times.
double MoveACellBelowComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->SetCommentText(2 * i + 1, 1, u"note");
    return MoveACellDownAndBackBelowRows(*file, n);
}

// n check boxes linked to cells beside them: a row below them all deleted
// n times.
double DeleteARowBelowLinkedCheckBoxes(int32_t n)
{
    auto file = BookOfLinkedCheckBoxes(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->DeleteRange(TXlsCellRange::Create(4 * n + 10, 1, 4 * n + 10, 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n pictures, n shapes or n check boxes; then n times one more added (or,
// in turn, the last deleted and one's text set) and a question asked of the
// drawing between: the object count and a name, a picture's properties.
double EditThenAskObjects(int32_t n, int kind)
{
    auto file = NewBook();
    AddPicturesApart(*file, n);
    AddShapesApart(*file, n);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        if (kind == 0) {
            TImageProperties p;
            p.Anchor = RowAnchor(n + i);
            file->AddImage(Png(static_cast<uint32_t>(n + i)), TXlsImgType::Png, p);
        } else if (kind == 1) {
            TObjectProperties p;
            p.Anchor = RowAnchor(n + i);
            AddAutoShape(*file, p, 1);
        } else if (kind == 2) {
            AddCheckbox(*file, RowAnchor(n + i), u"box", 0, TCellAddress(), u"");
        } else if (i % 2 == 0) {
            DeleteObject(*file, GetObjectCount(*file));
        } else {
            SetObjectText(*file, 1 + i, {}, u"text");
        }
        seen += GetObjectCount(*file) + static_cast<int64_t>(file->GetObjectName(1 + i).size());
        seen += file->GetImageProperties(1 + i % n).Anchor.Row1;
    }
    if (seen == 0)
        std::printf("nothing read\n");
    return Since(start);
}

double AddPicturesAskingBetween(int32_t n) { return EditThenAskObjects(n, 0); }
double AddShapesAskingBetween(int32_t n) { return EditThenAskObjects(n, 1); }
double AddCheckBoxesAskingBetween(int32_t n) { return EditThenAskObjects(n, 2); }
double DeleteAndSetTextsAskingBetween(int32_t n) { return EditThenAskObjects(n, 3); }

// n pictures and n shapes; then n times a comment added below them and the
// object count and a name asked.
double AddCommentsAskingBetween(int32_t n)
{
    auto file = NewBook();
    AddPicturesApart(*file, n);
    AddShapesApart(*file, n);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->SetCommentText(4 * n + 2 * i + 1, 1, u"note");
        seen += GetObjectCount(*file) + static_cast<int64_t>(file->GetObjectName(1 + i).size());
    }
    if (seen == 0)
        std::printf("nothing read\n");
    return Since(start);
}

// n pictures and n shapes, a picture shown from cells and a button after
// them; then n times one object edited in place and the drawing asked
// about: kind 0 the cell picture's range or the button's macro set in turn,
// 1 a picture's bytes set or cleared in turn, 2 the middle one of the
// shapes left deleted.
double EditInPlaceThenAskObjects(int32_t n, int kind)
{
    auto file = NewBook();
    AddPicturesApart(*file, n);
    AddShapesApart(*file, n);
    TImageProperties shown;
    shown.Anchor = RowAnchor(4 * n + 2);
    const int32_t cells = AddLinkedPictureControl(*file, Png(1), TXlsImgType::Png, shown, u"$A$1:$B$2");
    const int32_t button = AddButton(*file, RowAnchor(4 * n + 6), u"Go", u"", u"Start");
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        if (kind == 0 && i % 2 == 0)
            SetObjectFormulaText(*file, cells, u"$A$" + Utf8ToUtf16(std::to_string(i + 1)));
        else if (kind == 0)
            SetObjectMacro(*file, button, u"Macro" + Utf8ToUtf16(std::to_string(i)));
        else if (kind == 1 && i % 2 == 0)
            file->SetImageData(1 + i % n, Png(static_cast<uint32_t>(n + i)), TXlsImgType::Png);
        else if (kind == 1)
            file->ClearImageData(1 + i % n);
        else
            DeleteObject(*file, n + (GetObjectCount(*file) - n - 1) / 2);
        const int32_t count = GetObjectCount(*file);
        seen += count + static_cast<int64_t>(file->GetObjectName(1 + i % count).size());
        seen += file->GetImageProperties(1 + i % n).Anchor.Row1;
    }
    if (seen == 0)
        std::printf("nothing read\n");
    return Since(start);
}

double SetFormulasAndMacrosAskingBetween(int32_t n) { return EditInPlaceThenAskObjects(n, 0); }
double SetAndClearImagesAskingBetween(int32_t n) { return EditInPlaceThenAskObjects(n, 1); }
double DeleteMiddleObjectsAskingBetween(int32_t n) { return EditInPlaceThenAskObjects(n, 2); }

// n/2 pictures and n/2 shapes; then n times a picture added after them and
// a row inserted below them all (one that moves no object).
double AddPicturesThenInsertRows(int32_t n)
{
    auto file = NewBook();
    AddPicturesApart(*file, n / 2);
    AddShapesApart(*file, n / 2);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        TImageProperties p;
        p.Anchor = RowAnchor(n + i);
        file->AddImage(Png(static_cast<uint32_t>(n + i)), TXlsImgType::Png, p);
        file->InsertAndCopyRange(TXlsCellRange::Create(6 * n, 1, 6 * n, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// Gives the active sheet n check boxes, each linked to the cell beside it
// (the links kept as text beside the drawing, as an Open XML sheet keeps
// them), among 8n other kept records.
void AddKeptLinkedCheckboxes(TXlsFile& file, int32_t n)
{
    TSheetDrawingBuilder drawing;
    TSheet& sheet = file.ActiveSheet();
    sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    for (int32_t i = 0; i < n; ++i) {
        TBuiltShape shape;
        shape.ObjType = static_cast<TBuiltObjType>(11);
        shape.ShapeType = 201;
        shape.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 2 * i, 0, 1, 0, 2 * i + 1, 0, 2, 0);
        shape.Control = std::make_shared<TFormControlData>();
        shape.Control->ObjType = 11;
        TRecordPtr<TXlsxControlRecord> record = TXlsxControlRecord::Create();
        record->ObjId = drawing.Add(shape);
        record->ObjType = 11;
        record->LinkedCell = u"$D$" + Utf8ToUtf16(std::to_string(2 * i + 1));
        sheet.OtherRecords->Add(std::move(record));
        for (int32_t k = 0; k < 8; ++k)
            sheet.OtherRecords->Add(TFutureStorageRecord::Create(u"<ext/>"));
    }
    TDrawingGroupBuilder group;
    sheet.Drawing = std::make_unique<TMiscRecordList>();
    drawing.SaveTo(group, *sheet.Drawing);
    group.SaveTo(file.Workbook().Globals->DrawingGroup);
    file.Drawings().Clear();
}

// A loaded .xlsx sheet of n check boxes, each linked to the cell beside it
// (the links kept as text beside the drawing, as an Open XML sheet keeps
// them), among 8n other kept records: a row inserted below them all and
// deleted again, n times.
double InsertAndDeleteRowsBesideKeptControlLinks(int32_t n)
{
    auto file = NewBook();
    AddKeptLinkedCheckboxes(*file, n);
    const TXlsCellRange below = TXlsCellRange::Create(2 * n + 5, 1, 2 * n + 5, 1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(below, TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(below, TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// n hyperlinks, merged cells, validations or conditional formats (kind 0 to
// 3), one every other row; a cell below them all moved down and back n
// times: no edit reaches any of them.
double MoveACellBelowSheetRanges(int32_t n, int kind)
{
    auto file = kind == 3 ? BookOfConditionalFormats(0) : NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    const TDataValidationInfo rule = WholeNumberRule();
    const auto red = RedFontRule(u"TRUE");
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = 2 * i + 1;
        if (kind == 0)
            file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
        else if (kind == 1)
            file->MergeCells(r, 1, r, 2);
        else if (kind == 2)
            file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), rule);
        else
            file->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 1, r, 1)}, {red}, false));
    }
    return MoveACellDownAndBackBelowRows(*file, n);
}

// n check boxes on the first sheet linked to its cells; then n times, in
// turn, a state, a name, a place, a text or the drawing order of one of
// them set and a row inserted on the second sheet.
double SetAControlThenInsertOnAnotherSheet(int32_t n)
{
    auto file = NewBookOfSheets(2);
    for (int32_t i = 0; i < n; ++i)
        AddCheckbox(*file, RowAnchor(i), u"box", 1, TCellAddress::Create(1 + 2 * i, 4), u"");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->SetActiveSheetIndex(1);
        const int32_t object = 1 + i;
        switch (i % 5) {
        case 0:
            SetCheckboxState(*file, object, 0);
            break;
        case 1:
            SetObjectName(*file, object, u"", u"Box" + Utf8ToUtf16(std::to_string(i)));
            break;
        case 2:
            SetObjectAnchor(*file, object, RowAnchor(2 * n + i));
            break;
        case 3:
            SetObjectText(*file, object, {}, u"text");
            break;
        default:
            SendObjectToBack(*file, object);
            break;
        }
        file->SetActiveSheetIndex(2);
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// A loaded .xlsx first sheet of n check boxes with kept links among 8n kept
// records; then n times one box's linked cell set and a row inserted on the
// second sheet.
double SetLinkedCellsThenInsertOnAnotherSheet(int32_t n)
{
    auto file = NewBookOfSheets(2);
    file->SetActiveSheetIndex(1);
    AddKeptLinkedCheckboxes(*file, n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->SetActiveSheetIndex(1);
        SetObjectLinkedCell(*file, 1 + i, TCellAddress::Create(2 * i + 2, 5));
        file->SetActiveSheetIndex(2);
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// A loaded sheet's pictures edited n times, each followed by questions of
// the objects: kind 0 a picture's bytes set or cleared in turn, 1 an object
// sent to the back or brought to the front in turn, 2 an object sent one
// place backward or brought one forward in turn.
double EditLoadedPicturesAskingBetween(TXlsFile& file, int32_t n, int kind)
{
    file.SetActiveSheetIndex(1);
    const int32_t pictures = file.GetImageCount();
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = GetObjectCount(file);
        if (kind == 0 && i % 2 == 0)
            file.SetImageData(1 + i % pictures, Png(static_cast<uint32_t>(n + i)), TXlsImgType::Png);
        else if (kind == 0)
            file.ClearImageData(1 + i % pictures);
        else if (kind == 1 && i % 2 == 0)
            SendObjectToBack(file, 1 + (i * 7) % count);
        else if (kind == 1)
            BringObjectToFront(file, 1 + (i * 7) % count);
        else if (i % 2 == 0)
            SendObjectBackward(file, 1 + (i * 7) % count);
        else
            BringObjectForward(file, 1 + (i * 7) % count);
        seen += GetObjectCount(file) + static_cast<int64_t>(file.GetObjectName(1 + i % count).size());
        seen += file.GetImageProperties(1 + i % pictures).Anchor.Row1;
    }
    if (seen == 0)
        std::printf("nothing read\n");
    return Since(start);
}

// A loaded BIFF8 sheet of n NOTE records, one every other row: a cell
// below them all moved down and back n times.
double MoveACellBelowLoadedNotes(int32_t n)
{
    using test::Bytes;
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    for (int32_t i = 0; i < n; ++i)
        test::AddToSheet(book, 0, {0x001C, Bytes().u16(static_cast<unsigned>(2 * i)).u16(0).u16(0)
                                               .u16(static_cast<unsigned>(i + 1)).u16(1).u8(0).chars("a").u8(0).v});
    auto file = OpenBytes(test::CompoundFile({{u"Workbook", book.Build()}}));
    return MoveACellDownAndBackBelowRows(*file, n);
}

// n comments, one every other row: a cell below them all copied into a
// row inserted under it, n times.
double InsertAndCopyACellBelowComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->SetCommentText(2 * i + 1, 1, u"note");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(2 * n + 5, 3, 2 * n + 5, 3), 2 * n + 6, 3, 1,
                                 TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// n comments, one every other row: n times a comment set on a new cell
// below them (or, in turn, the last one deleted) and a cell below them all
// moved down and back.
double ChangeACommentThenMoveACellBelowComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->SetCommentText(2 * i + 1, 1, u"note");
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        if (i % 2 == 0)
            file->SetComment(2 * n + 1, 2, TRichString(u"new"), u"", nullptr, false);
        else
            file->DeleteComment(2 * n + 1, 2);
        file->MoveRange(TXlsCellRange::Create(4 * n + 5 + i % 2, 3, 4 * n + 5 + i % 2, 3), 4 * n + 6 - i % 2, 3,
                        TFlxInsertMode::NoneDown);
    }
    return Since(start);
}

// n comments, one every other row: the cell of one of them in the middle
// moved down and back, n times (its box goes along).
double MoveACommentedCellAmongComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->SetCommentText(2 * i + 1, 1, u"note");
    const int32_t row = 2 * (n / 2) + 1;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->MoveRange(TXlsCellRange::Create(row + i % 2, 1, row + i % 2, 1), row + 1 - i % 2, 1,
                        TFlxInsertMode::NoneDown);
    return Since(start);
}

// A sheet of n pictures, each of an image of its own, or the loaded .xlsx
// sheet of n pictures and n groups of two rectangles, copied into another
// book by InsertAndCopySheets (kind 0, 1) or CopySheetsFromFile (kind 2, 3):
// the images join that book's store. Kind 4: the loaded sheet of n charts
// and the chart sheet beside it, by CopySheetsFromFile.
double CopyASheetOfObjectsIntoAnotherBook(int32_t n, int kind)
{
    std::unique_ptr<TXlsFile> source;
    if (kind == 4) {
        source = OpenBytes(LoadedChartsPackage(n));
    } else if (kind % 2 == 0) {
        source = NewBook();
        for (int32_t i = 0; i < n; ++i) {
            TImageProperties picture;
            picture.Anchor = RowAnchor(i);
            source->AddImage(Png(static_cast<uint32_t>(i + 1)), TXlsImgType::Png, picture);
        }
    } else {
        source = OpenBytes(LoadedPicturesAndGroupsPackage(n));
    }
    auto file = NewBook();
    file->SetActiveSheetName(u"Target");
    const auto start = TClock::now();
    if (kind < 2)
        file->InsertAndCopySheets(1, 2, 1, source.get());
    else if (kind < 4)
        file->CopySheetsFromFile({1}, 2, source.get());
    else
        file->CopySheetsFromFile({2, 3}, 2, source.get());
    const double seconds = Since(start);
    file->SetActiveSheetIndex(2);
    if (GetObjectCount(*file) != (kind == 4 || kind % 2 == 0 ? n : 2 * n))
        std::printf("objects lost in the copy\n");
    return seconds;
}

// A loaded BIFF8 sheet of n HLINK records to a place in the book, one every
// other row: a cell below them all moved down and back n times.
double MoveACellBelowLoadedBiff8Links(int32_t n)
{
    using test::Bytes;
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    const std::u16string place = u"Sheet1!A1";
    for (int32_t i = 0; i < n; ++i) {
        const auto row = static_cast<unsigned>(2 * i);
        Bytes body;
        body.u16(row).u16(row).u16(0).u16(0);
        body.raw({0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B});
        body.u32(2).u32(0x08).u32(static_cast<uint32_t>(place.size() + 1)).chars16(place).u16(0);
        test::AddToSheet(book, 0, {0x01B8, body.v});
    }
    auto file = OpenBytes(test::CompoundFile({{u"Workbook", book.Build()}}));
    return MoveACellDownAndBackBelowRows(*file, n);
}

// A loaded .xlsx sheet of n rows, each holding a hyperlink, a merged
// range, a comment, a validation and a conditional format: a cell below
// them all moved down and back n times.
double MoveACellBelowALoadedXlsxSheet(int32_t n)
{
    auto file = OpenBytes(LayeredPackage(1, n, kLinksMergesNotes | kRules));
    return MoveACellDownAndBackBelowRows(*file, n);
}

// n pictures of their own beside n shapes: DeleteObject of each picture,
// from the first (where 0), the middle (1) or the last (2), with the object
// count and a picture's properties asked between.
double DeletePicturesAsObjectsAskingBetween(int32_t n, int where)
{
    auto file = NewBook();
    AddPicturesApart(*file, n);
    AddShapesApart(*file, n);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t left = n; left >= 1; --left) {
        const int32_t at = where == 0 ? 1 : where == 1 ? left / 2 + 1 : left;
        DeleteObject(*file, at);
        seen += GetObjectCount(*file);
        if (left > 1)
            seen += file->GetImageProperties(1 + left / 3).Anchor.Row1;
    }
    if (seen == 0)
        std::printf("nothing read\n");
    return Since(start);
}

// Objects of a loaded sheet sent to the back or brought to the front in
// turn, n times, each followed by a row inserted below them all and a
// question of the objects in a range.
double ReorderThenInsertARow(TXlsFile& file, int32_t n)
{
    file.SetActiveSheetIndex(1);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = GetObjectCount(file);
        if (i % 2 == 0)
            SendObjectToBack(file, 1 + (i * 7) % count);
        else
            BringObjectToFront(file, 1 + (i * 7) % count);
        file.InsertAndCopyRange(TXlsCellRange::Create(4 * n, 1, 4 * n, 1), TFlxInsertMode::ShiftRowDown);
        seen += static_cast<int64_t>(GetObjectsInRange(file, TXlsCellRange::Create(1, 1, 4, 10)).size());
    }
    if (seen == 0)
        std::printf("nothing read\n");
    return Since(start);
}

// Object edits on a loaded BIFF5 sheet of n pictures (the older drawing
// path), each followed by the questions a caller asks of the objects: kind
// 0 the first object deleted, 1 the last deleted, 2 each object's anchor
// set, 3 each object's name or text set in turn, 4 a picture added; 5
// and 6 as 0 and 1 with every picture of one image.
double EditLoadedBiff5ObjectsAskingBetween(int32_t n, int kind)
{
    auto file = LoadedBiff5Pictures(n, kind >= 5);
    if (kind >= 5)
        kind -= 5;
    file->SetActiveSheetIndex(1);
    int64_t seen = 0;
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = GetObjectCount(*file);
        if (kind == 0)
            DeleteObject(*file, 1);
        else if (kind == 1)
            DeleteObject(*file, count);
        else if (kind == 2)
            SetObjectAnchor(*file, 1 + i, RowAnchor(3 * n + i));
        else if (kind == 3 && i % 2 == 0)
            SetObjectName(*file, 1 + i, u"", Text("Picture", i));
        else if (kind == 3)
            SetObjectText(*file, 1 + i, u"", Text("Text", i));
        else {
            TImageProperties p;
            p.Anchor = RowAnchor(3 * n + i);
            file->AddImage(Png(static_cast<uint32_t>(i)), TXlsImgType::Png, p);
        }
        const int32_t after = GetObjectCount(*file);
        if (after > 0)
            seen += after + static_cast<int64_t>(file->GetObjectName(1 + i % after).size());
    }
    if (seen == 0 && kind != 0)
        std::printf("nothing read\n");
    return Since(start);
}

// A BIFF8 book of a data sheet and n chart sheets, each of one series
// naming the data sheet.
std::unique_ptr<TXlsFile> LoadedBiff8ChartSheets(int32_t n)
{
    using test::Bytes;
    test::TBiff8Book book = test::SimpleBook({"Data"});
    std::vector<test::TRec> globals;
    for (int32_t i = 0; i < n; ++i) {
        globals.push_back(test::BoundSheet("Chart" + std::to_string(i + 1), 0x0200));
        book.Sheets.push_back(LoadedBiff8ChartRecords(0));
    }
    globals.push_back({0x01AE, Bytes().u16(1).u16(0x0401).v});
    globals.push_back({0x0017, Bytes().u16(1).u16(0).u16(0).u16(0).v});
    book.Globals.insert(book.Globals.end() - 1, globals.begin(), globals.end());
    for (int32_t r = 0; r < 5; ++r)
        test::AddToSheet(book, 0, {0x0203, Bytes().u16(static_cast<unsigned>(r)).u16(0).u16(15).f64(r + 1.0).v});
    return OpenBytes(test::CompoundFile({{u"Workbook", book.Build()}}));
}

// A loaded .xlsx book whose chart sheet was copied to its end n - 1 times:
// n chart sheets after "Data" and "Charts" (one chart), then "Other".
std::unique_ptr<TXlsFile> XlsxBookOfChartSheets(int32_t n)
{
    auto file = OpenBytes(LoadedChartsPackage(1));
    for (int32_t i = 1; i < n; ++i)
        file->InsertAndCopySheets(3, 4, 1);
    return file;
}

// Chart sheets among many: kind 0 the .xlsx chart sheet copied n times;
// 1/2 each of n chart sheets (BIFF8/.xlsx) renamed; 3/4 the first chart
// sheet deleted n - 1 times; 5/6 questions of each sheet in turn (its kind,
// its object count, the chart of a chart sheet).
double ChartSheetsAmongMany(int32_t n, int kind)
{
    const bool xlsx = kind % 2 == 0;
    auto file = kind == 0 ? OpenBytes(LoadedChartsPackage(1))
                : xlsx    ? XlsxBookOfChartSheets(n)
                          : LoadedBiff8ChartSheets(n);
    const int32_t first = xlsx ? 3 : 2;
    int64_t seen = 0;
    const auto start = TClock::now();
    if (kind == 0)
        for (int32_t i = 0; i < n; ++i)
            file->InsertAndCopySheets(3, file->GetSheetCount() + 1, 1);
    else if (kind <= 2)
        for (int32_t s = first; s <= file->GetSheetCount(); ++s) {
            if (file->GetSheetKind(s) != 1)
                continue;
            file->SetActiveSheetIndex(s);
            file->SetActiveSheetName(Text("Renamed", s));
            ++seen;
        }
    else if (kind <= 4)
        for (int32_t i = 1; i < n; ++i) {
            file->SetActiveSheetIndex(first);
            file->DeleteSheets(1);
            ++seen;
        }
    else
        for (int32_t s = 1; s <= file->GetSheetCount(); ++s) {
            file->SetActiveSheetIndex(s);
            seen += file->GetSheetKind(s) + GetObjectCount(*file);
            if (file->GetIsChartSheet() && GetChart(*file, 1, u"") != nullptr)
                ++seen;
        }
    if (seen == 0 && kind != 0)
        std::printf("nothing done\n");
    return Since(start);
}

// n page breaks, one every other row: a row inserted and one deleted below
// them all, n times each.
double InsertAndDeleteRowsBelowPageBreaks(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        file->InsertHPageBreak(2 * i + 2, false);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        file->InsertAndCopyRange(TXlsCellRange::Create(2 * n + 5, 1, 2 * n + 5, 1), TFlxInsertMode::ShiftRowDown);
        file->DeleteRange(TXlsCellRange::Create(2 * n + 5, 1, 2 * n + 5, 1), TFlxInsertMode::ShiftRowDown);
    }
    return Since(start);
}

// A book of n sheets: n times a sheet selected beside the active one, then
// the next made active (which selects it alone).
double SelectASheetThenActivateTheNext(int32_t n)
{
    auto file = NewBookOfSheets(n);
    const auto start = TClock::now();
    for (int32_t s = 1; s < n; ++s) {
        file->SetSheetSelected(s + 1, true);
        file->SetActiveSheetIndex(s + 1);
    }
    return Since(start);
}

int main()
{
    const TCase cases[] = {
        {"delete the first half of the rows", 50000, DeleteFirstHalfOfRows},
        {"insert half as many rows at the top", 50000, InsertRowsAtTop},
        {"MergeCells one by one", 2500, MergeCellsOneByOne},
        {"copy n rows each holding a merge", 2500, CopyRowsWithMerges},
        {"copy one merged row n times", 1000, CopyOneMergedRowManyTimes},
        {"page breaks in descending order", 8000, DescendingPageBreaks},
        {"SELECTION records of one pane", 4000, SelectionRecords},
        {"SetCustomProperty of new names", 2000, SetCustomProperties},
        {"delete table styles by name", 2000, DeleteTableStyles},
        {"differential formats differing in background", 2500, DistinctConditionalFills},
        {"delete the first half of rows holding links", 15000, DeleteRowsWithLinks},
        {"clear cells holding links", 15000, ClearCellsWithLinks},
        {"delete the first half of rows holding check boxes", 500, DeleteRowsWithBoxes},
        {"clear cells over check boxes", 500, ClearCellsOverBoxes},
        {"delete the first half of rows holding comments", 500, DeleteRowsWithComments},
        {"copy a range holding comments", 400, CopyRangeWithComments},
        {"copy rows holding a chart n times in one call", 50, CopyRowsHoldingAChart},
        {"20 single DeleteSheets in a book of n sheets", 250, DeleteSheetsOneByOne},
        {"InsertAndCopySheets with a count of n", 250, CopySheetNTimes},
        {"CopySheetsFromFile of n sheets", 200, CopySheetsFromAnotherFile},
        {"delete n pictures one by one", 250, DeletePicturesOneByOne},
        {"AddNamedRange n times", 1000, AddNames},
        {"DeleteNamedRange n times", 250, DeleteNames},
        {"AddConditionalFormat n times", 1000, AddConditionalFormats},
        {"delete the first half of rows holding conditional formats", 2000, DeleteRowsWithConditionalFormats},
        {"AddDataValidation n times", 1000, AddDataValidations},
        {"delete the first half of rows holding data validations", 2000, DeleteRowsWithDataValidations},
        {"SetRowFormat over a row of n blanks", 2000, FormatRowOfBlanks},
        {"AddHyperlink n times", 4000, AddHyperlinks},
        {"SetCommentText n times", 500, AddComments},
        {"add n check boxes", 500, AddCheckBoxes},
        {"append n records to a record list", 100000, AppendRecords},
        {"delete n pictures one by one, reading between", 250, DeletePicturesReadingBetween},
        {"GetImage of each of n pictures", 1000, ReadEveryPicture},
        {"AddImage n times", 500, AddPictures},
        {"AddAutoShape n times", 500, AddShapes},
        {"DeleteObject n times", 250, DeleteObjectsOneByOne},
        {"UnmergeCells n times, then MergeCells again", 1000, UnmergeAndMergeAgain},
        {"SetCellFormat of n cells one by one", 2000, SetCellFormatOneByOne},
        {"SetRangeFormat over n rows", 5000, SetRangeFormatOverRows},
        {"DeleteHyperlink n times", 2000, DeleteHyperlinksOneByOne},
        {"DeleteComment n times", 250, DeleteCommentsOneByOne},
        {"DeleteConditionalFormat n times", 500, DeleteConditionalFormatsOneByOne},
        {"MoveRange of rows holding comments", 250, MoveRowsHoldingComments},
        {"SetObjectAnchor of each of n objects", 250, AnchorEveryObject},
        {"GetImageProperties of each of n pictures", 250, ImagePropertiesOfEach},
        {"add n combo boxes", 250, AddComboBoxes},
        {"insert a sheet at the front n times", 200, InsertSheetsAtTheFront},
        {"DeleteSheets of half of n sheets in one call", 1000, DeleteHalfOfTheSheets},
        {"AddDataValidation n times on every other row", 4000, AddDataValidationsApart},
        {"SetRangeFormat over n cells of distinct fonts", 3000, SetRangeFormatOverDistinctFonts},
        {"ClearDataValidationRange over half of n ranges apart", 16000, ClearValidationsApart},
        {"TakeOverFonts of n fonts", 20000, TakeOverFonts},
        {"ImportFrom of n cell XFs", 20000, ImportXFs},
        {"copy a sheet of n rows into another book", 20000, CopySheetOfRowsIntoAnotherBook},
        {"copy a sheet of n rules, links and formats into another book", 1000, CopySheetOfRulesIntoAnotherBook},
        {"delete the first half of rows holding rules apart", 1000, DeleteRowsWithValidationsApart},
        {"AddDataValidation of n rules of their own", 1000, AddDistinctValidations},
        {"SetRangeFormat with borders over n rows", 5000, SetRangeBordersOverRows},
        {"DeleteObjectByPath by name n times", 250, DeleteObjectsByName},
        {"SetObjectName n times", 250, NameObjects},
        {"GetDataValidation of each cell beside n rules of their own", 1000, ReadValidationOfEachCell},
        {"remove n cell XFs one by one", 20000, RemoveXFsOneByOne},
        {"AddDataValidation after each row inserted on another sheet", 250, AddValidationsBetweenEditsOfAnotherSheet},
        {"DeleteNamedRange n times beside n cell formulas", 250, DeleteNamesBesideFormulas},
        {"ClearDataValidationRange of n rules one by one", 1000, ClearValidationsOneByOne},
        {"ModifyNamedRange of each of n names", 1000, ModifyNames},
        {"AddTable n times", 500, AddTables},
        {"DeleteTable n times", 500, DeleteTablesOneByOne},
        {"DeleteNamedRange n times beside n data validations", 250, DeleteNamesBesideValidations},
        {"DeleteNamedRange n times beside n conditional formats", 250, DeleteNamesBesideConditionalFormats},
        {"DeleteNamedRange n times beside n objects", 250, DeleteNamesBesideObjects},
        {"DeleteNamedRange n times beside n tables", 250, DeleteNamesBesideTables},
        {"SetTable of each of n tables", 500, ResizeEveryTable},
        {"RenameTable of each of n tables", 250, RenameEveryTable},
        {"SetActiveSheetName named by n formulas and names", 2000, RenameSheetNamedByFormulas},
        {"MoveRange of n rows holding rules and formats", 1000, MoveRowsHoldingRules},
        {"InsertAndCopyRange of n rows holding data validations", 1000, CopyRowsHoldingValidations},
        {"DeleteRange of a column beside n merges", 2000, DeleteColumnHoldingMerges},
        {"SetCellValue over each of n copied formulas", 2000, OverwriteCopiedFormulas},
        {"copy a sheet of n comments and links into another book", 250, CopyCommentsAndLinksToAnotherSheet},
        {"InsertAndCopySheets of a sheet of n tables, rules and formats", 250, CopySheetHoldingTablesAndRules},
        {"SetActiveSheetName of each of n sheets", 500, RenameEverySheet},
        {"SetSheetSelected of n sheets, then make each active", 2000, SelectEverySheet},
        {"InsertHPageBreak and InsertVPageBreak n times, descending", 4000, PageBreaksOneByOne},
        {"SetCellValueRich and SetCellValueText of n new strings", 20000, RichStringsOneByOne},
        {"SetColWidth, SetColFormat and SetColHidden n times", 2000, ColumnSettingsOneByOne},
        {"InsertAndCopyRange of n columns", 1000, CopyColumns},
        {"DeleteRange of half of n columns", 2000, DeleteHalfOfTheColumns},
        {"remove n custom properties one by one", 2000, DeleteCustomPropertiesOneByOne},
        {"SetAutoFilter on each of n sheets, remove half", 500, AutoFilterOnEverySheet},
        {"a print area name on each of n sheets", 500, PrintAreaOnEverySheet},
        {"AddProtectedRange n times, delete half from the first", 1000, ProtectedRangesOneByOne},
        {"SetSelection of n ranges", 4000, SelectionOfManyRanges},
        {"SetStyle n times, DeleteStyle half", 500, NamedStylesOneByOne},
        {"InsertAndCopySheets of a sheet of n tables", 250, CopySheetOfTables},
        {"SetTable of a table named by n formulas", 2000, SetTableNamedByFormulas},
        {"RenameTable named by n row references, read back", 2000, ReadThisRowReferencesAfterARename},
        {"DeleteSheets of a sheet of n tables", 250, DeleteSheetOfTables},
        {"RenameTable of each of n tables named by a formula", 250, RenameEveryNamedTable},
        {"SetActiveSheetName of each of n sheets beside rules", 500, RenameEverySheetBesideRules},
        {"RenameTable of each of n tables named by a chart", 100, RenameTablesNamedByCharts},
        {"DeleteNamedRange of the print area of each of n sheets", 500, DeletePrintAreaOfEverySheet},
        {"SetActiveSheetName of each of n sheets named by rules, links and names", 250,
         RenameEverySheetNamedByRulesAndLinks},
        {"SetActiveSheetName of each of n copies of a sheet holding a chart", 100, RenameEverySheetHoldingAChart},
        {"SetActiveSheetName of each of n sheets holding a rule naming the next", 250, RenameEverySheetNamedByRules},
        {"SetActiveSheetName of each of n sheets holding a pivot source", 500, RenameEverySheetHoldingAPivotSource},
        {"DeleteHPageBreak and DeleteVPageBreak n times, HasHPageBreak between", 4000, DeletePageBreaksOneByOne},
        {"DeleteComment n times from the last, every other row", 250, DeleteCommentsFromTheLast},
        {"delete n pictures one by one from the middle, reading between", 250, DeletePicturesFromTheMiddle},
        {"DeleteObject n times from the middle", 250, DeleteObjectsFromTheMiddle},
        {"DeleteNamedRange n times, each used by a cell formula", 250, DeleteNamesUsedByFormulas},
        {"DeleteNamedRange n times, each used by a data validation", 250, DeleteNamesUsedByValidations},
        {"DeleteNamedRange n times, each used by a conditional format", 250, DeleteNamesUsedByConditionalFormats},
        {"ModifyNamedRange n times, each used by a cell formula", 250, ModifyNamesUsedByFormulas},
        {"SetActiveSheetName of each of n sheets named by a validation and a link", 250,
         RenameEverySheetNamedByValidationsAndLinks},
        {"DeleteNamedRange once beside n sheets whose rules name another sheet's local name", 500,
         DeleteANameBesideRulesNamingLocalNames},
        {"AddNamedRange n times over names each used by a cell formula", 250, AddNamesAgainUsedByFormulas},
        {"AddNamedRangeFromText n times", 250, AddNamesFromText},
        {"DeleteNamedRange of each of n sheets' local names beside a workbook name", 250,
         DeleteLocalNamesBesideAWorkbookName},
        {"RenameStyle of each of n styles", 500, RenameStyles},
        {"DeleteObject n times at random positions", 250, DeleteObjectsAtRandom},
        {"DeleteStyle of each of n styles, 4 cell formats on each", 500, DeleteStylesBesideCellFormats},
        {"SetStyle of each of n existing styles, 4 cell formats on each", 500, SetStylesAgainBesideCellFormats},
        {"FindNamedRange and GetNamedRange at workbook scope beside n local names", 250,
         FindWorkbookNameBesideLocalOnes},
        {"DeleteObject n times from the last, every fourth an option button", 250, DeleteObjectsAmongOptionButtons},
        {"DeleteRange (no shift) of the first column of 16 rows of n cells, n times", 2000, ClearFirstColumnsOneByOne},
        {"delete the first half of rows holding option buttons", 250, DeleteRowsWithOptionButtons},
        {"clear cells over option buttons", 250, ClearCellsOverOptionButtons},
        {"SetRadioButtonState of each of n option buttons", 250, SelectEachOptionButton},
        {"AddRadioButton n times into one group", 250, AddOptionButtons},
        {"AddCustomData n times, then DeleteCustomData of the first n times", 1000,
         CustomDataAddedThenDeletedFromTheFirst},
        {"AddRadioButton then SetRadioButtonState of it, n times into one group", 250, AddAndSelectOptionButtons},
        {"SetComment with new text of each of n comments", 500, SetTextOfEveryComment},
        {"SetCellValueNumber of n rows, last first", 20000, NumbersLastRowFirst},
        {"SetCellValueNumber of a row of n cells, last first", 2000, NumbersLastColumnFirst},
        {"SetCellFormula of n rows, last first", 5000, FormulasLastRowFirst},
        {"AddHyperlink of n rows, last first", 4000, LinksLastRowFirst},
        {"SetCommentText of n rows, last first", 500, CommentsLastRowFirst},
        {"MergeCells of n rows, last first", 2500, MergesLastRowFirst},
        {"AddDataValidation of n/2 rows apart, last first", 2000, ValidationsLastRowFirst},
        {"ConvertFormulasToValues of n rows naming sheets and books", 4000, FormulasToValues},
        {"InsertAndCopySheets and DeleteSheets of a sheet of n local names", 1000, CopyAndDeleteSheetOfLocalNames},
        {"CopyCellsFromFile of n rows", 5000, CopyCellsIntoAnotherBook},
        {"copy one row holding a link n times in one call", 1000, CopyOneLinkedRowManyTimes},
        {"copy one row holding a comment n times in one call", 250, CopyOneCommentedRowManyTimes},
        {"copy one row holding a data validation n times in one call", 1000, CopyOneValidatedRowManyTimes},
        {"copy one row holding a conditional format n times in one call", 1000, CopyOneConditionalRowManyTimes},
        {"copy one row of a text and a formula n times in one call", 2000, CopyOneFormulaRowManyTimes},
        {"SetCellValueNumber over n texts of their own", 10000, OverwriteDistinctTexts},
        {"delete the first half of n rows of texts of their own", 10000, DeleteRowsOfDistinctTexts},
        {"MoveRange of n rows holding links and merges", 2000, MoveRowsHoldingLinksAndMerges},
        {"DeleteObject n times from the first, all option buttons of one group", 250,
         DeleteOptionButtonsFromTheFirst},
        {"SetRadioButtonState and DeleteObject of option buttons in n group boxes", 250, EditButtonsOfGroupBoxes},
        {"delete n table styles of one name from the last", 20000, DeleteSameNamedTableStylesFromTheLast},
        {"Replace and Rename the later of two same-named table styles, n between, n times", 2000,
         EditTheLaterOfTwoSameNamedTableStyles},
        {"delete the first half of rows holding group boxes of option buttons", 250, DeleteRowsWithGroupBoxes},
        {"InsertAndCopySheets of a sheet holding a rule, count n", 250, CopySheetHoldingARuleNTimes},
        {"CopySheetsFromFile of n sheets holding rules and names", 200, CopySheetsWithRulesFromAnotherFile},
        {"DeleteSheets of each of n sheets holding rules and names, from the last", 250,
         DeleteSheetsWithRulesAndNamesFromTheLast},
        {"insert and rename a sheet at the front n times beside n rules and names", 250,
         InsertAndRenameSheetsBesideRulesAndNames},
        {"SetActiveSheetName of each of n sheets, rules spelling another book's sheets", 250,
         RenameEverySheetBesideRulesSpellingAnotherBook},
        {"copy one row holding a check box n times in one call", 250, CopyOneRowWithACheckBoxManyTimes},
        {"copy one row holding a picture n times in one call", 250, CopyOneRowWithAPictureManyTimes},
        {"copy one column holding a link and a comment n times in one call", 1000, CopyOneColumnManyTimes},
        {"DeleteObject of each of n group boxes from the last", 250, DeleteGroupBoxesFromTheLast},
        {"DeleteObject of each of n group boxes from the first", 250, DeleteGroupBoxesFromTheFirst},
        {"insert a row n times in a loaded book of n sheets, names and extern sheets", 150,
         InsertRowsInALoadedBookOfSheetsNamingTheNext},
        {"insert a row n times beside n sheets of formulas and names naming the next", 150,
         InsertRowsBesideSheetsNamingTheNext},
        {"delete the rows of n group boxes whose fixed linked buttons join the loose ones", 250,
         DeleteRowsOfBoxesLeavingLinkedButtons},
        {"copy two rows of every layer n times in one call, the source cut by the insert", 250,
         CopyCutSourceManyTimes},
        {"copy two rows of every layer n times in one call, overlapping the source", 250,
         CopyOverlappingSourceManyTimes},
        {"copy two rows of every layer n times in one call, cells inserted under part", 250,
         CopySourceCutAcrossManyTimes},
        {"DeleteSheets of each of n sheets holding rules and names, from the first", 250,
         DeleteSheetsWithRulesAndNamesFromTheFirst},
        {"DeleteObject of each of n group boxes whose linked buttons join three groups", 250,
         DeleteBoxesWhoseButtonsJoinSeveralGroups},
        {"MoveRange n times beside n sheets of formulas and names naming the next", 150,
         MoveRangeBesideSheetsNamingTheNext},
        {"insert and delete a column n times beside n sheets naming the next", 150,
         InsertAndDeleteColumnsBesideSheetsNamingTheNext},
        {"insert a row n times beside a sheet of n rows of formulas", 1000, InsertRowsBesideASheetOfRows},
        {"CopyCellsFromFile of one row n times, links and merges beside", 1000, CopyCellsFromFileRowByRow},
        {"AddCheckbox linked to a cell n times", 250, AddLinkedCheckBoxes},
        {"SetCheckboxState of each of n linked check boxes", 250, SetStateOfEachLinkedCheckBox},
        {"AddCheckbox and AddRadioButton in turn, n of each", 100, AddCheckBoxesAndOptionButtonsInTurn},
        {"state and link of each of n check boxes, selection of n lists", 250, ReadAndSetEachControl},
        {"delete a row then add or set a control, n times, beside n controls", 250, DeleteARowThenEditAControl},
        {"SetActiveSheetVisibility of each of n sheets holding rules and names, hidden and shown", 250,
         HideAndShowSheetsBesideRulesAndNames},
        {"ClearSheet of each of n sheets holding rules and names", 250, ClearEachSheetBesideRulesAndNames},
        {"InsertAndCopySheets of the first of n sheets holding rules and names to the front, n times", 250,
         CopyTheFirstSheetToTheFrontBesideRulesAndNames},
        {"DeleteSheets two at a time from the first of n sheets holding rules and names", 250,
         DeleteBlocksOfSheetsBesideRulesAndNames},
        {"GetRadioButtonState and linked cell, then SetRadioButtonState, of each of n option buttons", 250,
         AskAndSetEachOptionButton},
        {"insert a row n times beside n sheets of rules, names and validations naming the next", 150,
         InsertRowsBesideSheetsOfRulesNamingTheNext},
        {"insert a row n times beside n sheets of a picture and a check box", 100, InsertRowsBesideSheetsOfObjects},
        {"DeleteSheets of each of n sheets whose names a formula uses, from the last", 250,
         DeleteSheetsWhoseNamesGoGlobal},
        {"move the last of n sheets holding rules and names to the front, n times", 250,
         MoveTheLastSheetToTheFrontBesideRulesAndNames},
        {"InsertAndCopySheets of the first of n sheets holding rules and names, count n", 250,
         CopyTheFirstSheetNTimesBesideRulesAndNames},
        {"SetActiveSheetName of each of n sheets holding rules and names", 250, RenameEachSheetBesideRulesAndNames},
        {"16 rows inserted and deleted inside n loaded .xlsx rows of shared and array formulas, a data table", 2000,
         EditInsideLoadedSharedFormulas},
        {"16 rows inserted and deleted inside a loaded .xlsx table of n rows", 2000, EditInsideALoadedTable},
        {"16 rows inserted and deleted among n/4 loaded .xlsx tables", 2000, EditBesideLoadedTables},
        {"16 rows inserted and deleted inside n loaded .xlsx rows of rules and local names", 1000, EditInsideLoadedRules},
        {"16 rows inserted and deleted inside n loaded .xlsx rows of links, merges and notes", 1000,
         EditInsideLoadedLinksMergesNotes},
        {"copy n loaded .xlsx rows of every layer below, delete half", 500, CopyAndDeleteLoadedRows},
        {"insert and delete a row n times beside n loaded .xlsx sheets of every layer", 100, EditOneOfManyLoadedSheets},
        {"CopyCellsFromFile of each of n loaded .xlsx rows of every layer and style", 250, CopyLoadedRowsIntoAnotherBook},
        {"CopySheetsFromFile of n loaded .xlsx rows of every layer and style, copy and move", 250,
         CopyLoadedSheetIntoAnotherBook},
        {"16 rows inserted and deleted inside n loaded BIFF8 rows of SHRFMLA, ARRAY and TABLE", 2000,
         EditInsideBiff8Formulas},
        {"16 rows inserted and deleted inside n loaded BIFF5 rows of SHRFMLA, ARRAY and TABLE", 2000,
         EditInsideBiff5Formulas},
        {"InsertAndCopyRange count n of 4 loaded BIFF8 rows of SHRFMLA, ARRAY and TABLE", 500, CopyBiff8FormulaBlock},
        {"InsertAndCopyRange count n of 4 loaded BIFF5 rows of SHRFMLA, ARRAY and TABLE", 500, CopyBiff5FormulaBlock},
        {"insert and delete a row n times beside n loaded BIFF5 sheets of notes, names and 3D formulas", 150,
         EditOneOfManyBiff5Sheets},
        {"copy 4 loaded .xlsx rows of every layer and a table n times in one call", 250, CopyFourLoadedRowsManyTimes},
        {"16 cells inserted and deleted by range inside n loaded .xlsx rows of every layer", 500,
         ShiftRangesInsideLoadedRows},
        {"insert and delete a row n times beside n loaded .xlsx sheets of rules and names naming the next", 100,
         EditOneOfManyLoadedSheetsNamingTheNext},
        {"InsertAndCopySheets count n of a loaded .xlsx sheet of every layer, in its book and into another", 100,
         CopyLoadedSheetNTimes},
        {"MoveRange of a cell then SetRadioButtonState, n times beside n option buttons", 250,
         MoveACellThenSelectAButton},
        {"AddGroupBox around each of n loose option buttons", 250, AddAGroupBoxAroundEachButton},
        {"AddGroupBox then SetRadioButtonState, n times beside n option buttons", 250,
         AddEmptyGroupBoxesBesideButtons},
        {"delete the rows of each of n fixed group boxes of option buttons, from the last", 250,
         DeleteRowsUnderFixedGroupBoxes},
        {"delete the rows of each of n group boxes of fixed option buttons, from the last", 250,
         DeleteRowsOfBoxesKeepingTheirButtons},
        {"AddButton with a macro and AddRadioButton in turn, n of each", 250, AddMacroButtonsAndOptionButtonsInTurn},
        {"insert a row n times beside n comments", 250, InsertRowsBesideComments},
        {"delete a row n times beside n pictures", 250, DeleteRowsBesidePictures},
        {"insert a row n times beside n embedded charts", 50, InsertRowsBesideCharts},
        {"insert and delete a row n times below n rows of formulas", 1000, EditBelowASheetOfFormulas},
        {"DeleteSheets of the first of n sheets one by one, the last holding a note", 500,
         DeleteSheetsBesideOneThatDraws},
        {"move the first of n sheets holding rules and names to the middle, n times", 250,
         MoveTheFirstSheetToTheMiddleBesideRulesAndNames},
        {"CopySheetsFromFile of each of n sheets holding rules and names, one call each", 100,
         CopySheetsFromFileOneByOneBesideRulesAndNames},
        {"DeleteSheets of each of n/2 hidden sheets holding rules and names, from the last", 250,
         DeleteHiddenSheetsBesideRulesAndNames},
        {"DeleteSheets of each of n copies of a sheet holding charts, from the last", 100,
         DeleteEverySheetHoldingAChart},
        {"InsertAndCopySheets of a sheet holding charts, one copy n times", 100, CopyASheetHoldingAChartOneAtATime},
        {"insert a row n times on the sheet n embedded charts name", 50, InsertRowsOnTheDataOfCharts},
        {"insert, delete, move and copy a row n times beside n shapes with texts and links and n check boxes", 250,
         RangeEditsBesideShapesWithTextsAndLinks},
        {"insert and delete a row n times on the data sheet n loaded .xlsx charts and a chart sheet name", 50,
         EditTheDataOfLoadedXlsxCharts},
        {"insert and delete a row n times below n loaded .xlsx charts on their sheet", 50,
         EditTheSheetOfLoadedXlsxCharts},
        {"insert and delete a row n times beside n loaded .xlsx charts, on another sheet", 50, EditBesideLoadedXlsxCharts},
        {"insert and delete a row n times on the sheet of n loaded BIFF8 charts naming it", 50,
         EditTheSheetOfLoadedBiff8Charts},
        {"insert and delete a row n times beside n loaded BIFF8 charts, on another sheet", 50,
         EditBesideLoadedBiff8Charts},
        {"insert and delete a row n times on one of n copies of a loaded BIFF5 sheet holding a chart naming it", 50,
         EditTheSheetOfLoadedBiff5Charts},
        {"insert and delete a row n times beside n copies of a loaded BIFF5 sheet holding a chart", 50,
         EditBesideLoadedBiff5Charts},
        {"AddCheckbox then insert a row on another sheet, n times beside n linked check boxes", 250,
         AddAControlThenInsertOnAnotherSheet},
        {"SetObjectLinkedCell or DeleteObject then insert a row on another sheet, n times beside n check boxes", 250,
         LinkOrDeleteAControlThenInsertOnAnotherSheet},
        {"insert, delete, move and copy rows and columns n times beside n pictures and n groups of a loaded .xlsx sheet",
         100, RangeEditsBesideLoadedXlsxPicturesAndGroups},
        {"insert and delete a row n times above n pictures and n groups of a loaded .xlsx sheet", 100,
         InsertAndDeleteRowsOnLoadedXlsxPicturesAndGroups},
        {"insert and delete a row n times below n pictures and n groups of a loaded .xlsx sheet", 100,
         InsertAndDeleteRowsBelowLoadedXlsxPicturesAndGroups},
        {"insert, delete, move and copy rows and columns n times beside n pictures of a loaded BIFF5 sheet", 100,
         RangeEditsBesideLoadedBiff5Pictures},
        {"insert and delete a row n times above n pictures of a loaded BIFF5 sheet", 100,
         InsertAndDeleteRowsOnLoadedBiff5Pictures},
        {"insert and delete a row n times below n pictures of a loaded BIFF5 sheet", 100,
         InsertAndDeleteRowsBelowLoadedBiff5Pictures},
        {"insert, delete, move and copy rows and columns n times beside n shapes and n groups of a loaded BIFF8 sheet",
         100, RangeEditsBesideLoadedBiff8ShapesAndGroups},
        {"insert and delete a row n times above n shapes and n groups of a loaded BIFF8 sheet", 100,
         InsertAndDeleteRowsOnLoadedBiff8ShapesAndGroups},
        {"insert and delete a row n times below n shapes and n groups of a loaded BIFF8 sheet", 100,
         InsertAndDeleteRowsBelowLoadedBiff8ShapesAndGroups},
        {"move the first of n loaded .xlsx sheets of rules and names naming the next to the middle, n times", 100,
         MoveTheFirstOfManyLoadedSheetsToTheMiddle},
        {"DeleteSheets of the first of n copies of a loaded BIFF5 sheet one by one", 150,
         DeleteManyBiff5SheetsFromTheFirst},
        {"DeleteSheets of the last of 2n sheets holding rules and names, then one activated, hidden and shown, n times",
         250, ActivateAndHideASheetAfterEachDeletion},
        {"delete a row below and insert a column right of n pictures, n times each", 250, EditAfterTheLastPicture},
        {"delete the rows of each of n option buttons, from the last", 250, DeleteTheRowOfEachOptionButtonFromTheLast},
        {"MoveRange of a cell below n comments, n times", 250, MoveACellBelowComments},
        {"delete a row below n linked check boxes, n times", 250, DeleteARowBelowLinkedCheckBoxes},
        {"AddImage then GetObjectCount, GetObjectName and GetImageProperties, n times beside 2n objects", 250,
         AddPicturesAskingBetween},
        {"AddAutoShape then GetObjectCount, GetObjectName and GetImageProperties, n times beside 2n objects", 250,
         AddShapesAskingBetween},
        {"AddCheckbox then GetObjectCount, GetObjectName and GetImageProperties, n times beside 2n objects", 250,
         AddCheckBoxesAskingBetween},
        {"DeleteObject or SetObjectText then GetObjectCount, GetObjectName and GetImageProperties, n times", 250,
         DeleteAndSetTextsAskingBetween},
        {"SetCommentText on a new cell then GetObjectCount and GetObjectName, n times beside 2n objects", 250,
         AddCommentsAskingBetween},
        {"SetObjectFormulaText or SetObjectMacro then GetObjectCount, GetObjectName and GetImageProperties, n times "
         "beside 2n objects",
         250, SetFormulasAndMacrosAskingBetween},
        {"SetImageData or ClearImageData then GetObjectCount, GetObjectName and GetImageProperties, n times beside 2n "
         "objects",
         250, SetAndClearImagesAskingBetween},
        {"DeleteObject from the middle then GetObjectCount, GetObjectName and GetImageProperties, n times beside 2n "
         "objects",
         250, DeleteMiddleObjectsAskingBetween},
        {"AddImage then insert a row below, n times beside n objects", 250, AddPicturesThenInsertRows},
        {"a row inserted and deleted below n loaded .xlsx check boxes with kept links among 8n kept records, n times",
         250, InsertAndDeleteRowsBesideKeptControlLinks},
        {"MoveRange of a cell below n hyperlinks, n times", 250, [](int32_t n) { return MoveACellBelowSheetRanges(n, 0); }},
        {"MoveRange of a cell below n merged cells, n times", 250,
         [](int32_t n) { return MoveACellBelowSheetRanges(n, 1); }},
        {"MoveRange of a cell below n data validations, n times", 250,
         [](int32_t n) { return MoveACellBelowSheetRanges(n, 2); }},
        {"MoveRange of a cell below n conditional formats, n times", 250,
         [](int32_t n) { return MoveACellBelowSheetRanges(n, 3); }},
        {"insert and delete a row n times on the sheet of four loaded BIFF8 charts among n kept records", 500,
         EditTheSheetOfFewBiff8ChartsAmongKeptRecords},
        {"SetCheckboxState, SetObjectName, SetObjectAnchor, SetObjectText or SendObjectToBack then insert a row on "
         "another sheet, n times beside n check boxes",
         250, SetAControlThenInsertOnAnotherSheet},
        {"DeleteSheets of the last of n loaded BIFF5 sheets one by one, beside n names", 250,
         DeleteManyBiff5SheetsFromTheLast},
        {"SetObjectLinkedCell on a loaded .xlsx sheet of n check boxes among 8n kept records then insert a row on "
         "another sheet, n times",
         250, SetLinkedCellsThenInsertOnAnotherSheet},
        {"SetImageData or ClearImageData then questions of the objects, n times on a loaded .xlsx sheet of n pictures "
         "and n groups",
         100, [](int32_t n) { return EditLoadedPicturesAskingBetween(*OpenBytes(LoadedPicturesAndGroupsPackage(n)), n, 0); }},
        {"SendObjectToBack or BringObjectToFront then questions of the objects, n times on a loaded .xlsx sheet of n "
         "pictures and n groups",
         100, [](int32_t n) { return EditLoadedPicturesAskingBetween(*OpenBytes(LoadedPicturesAndGroupsPackage(n)), n, 1); }},
        {"SetImageData or ClearImageData then questions of the objects, n times on a loaded BIFF5 sheet of n pictures",
         100, [](int32_t n) { return EditLoadedPicturesAskingBetween(*LoadedBiff5Pictures(n), n, 0); }},
        {"InsertAndCopySheets of a sheet from another book n times, into a book of n sheets holding rules and names",
         250, CopyASheetFromAnotherBookNTimes},
        {"SetActiveSheetName of each of n loaded BIFF8 sheets holding names", 250,
         [](int32_t n) { return RenameEachSheetOfALoadedBook(n, 0); }},
        {"SetActiveSheetName of each of n loaded BIFF5 sheets holding names", 250,
         [](int32_t n) { return RenameEachSheetOfALoadedBook(n, 1); }},
        {"SetActiveSheetName of each of n loaded .xlsx sheets holding names", 250,
         [](int32_t n) { return RenameEachSheetOfALoadedBook(n, 2); }},
        {"DeleteSheets of the first of n loaded BIFF8 sheets holding names, one by one", 250,
         [](int32_t n) { return DeleteSheetsOfALoadedBook(n, 0, 0); }},
        {"DeleteSheets of the middle of n loaded BIFF8 sheets holding names, one by one", 250,
         [](int32_t n) { return DeleteSheetsOfALoadedBook(n, 0, 1); }},
        {"DeleteSheets of the last of n loaded BIFF8 sheets holding names, one by one", 250,
         [](int32_t n) { return DeleteSheetsOfALoadedBook(n, 0, 2); }},
        {"DeleteSheets of the first of n loaded .xlsx sheets holding names, one by one", 250,
         [](int32_t n) { return DeleteSheetsOfALoadedBook(n, 2, 0); }},
        {"DeleteSheets of the middle of n loaded .xlsx sheets holding names, one by one", 250,
         [](int32_t n) { return DeleteSheetsOfALoadedBook(n, 2, 1); }},
        {"DeleteSheets of the last of n loaded .xlsx sheets holding names, one by one", 250,
         [](int32_t n) { return DeleteSheetsOfALoadedBook(n, 2, 2); }},
        {"MoveRange of a cell below n notes of a loaded BIFF8 sheet, n times", 250, MoveACellBelowLoadedNotes},
        {"InsertAndCopyRange of one cell below n comments, n times", 250, InsertAndCopyACellBelowComments},
        {"SetComment or DeleteComment then MoveRange of a cell below n comments, n times", 250,
         ChangeACommentThenMoveACellBelowComments},
        {"MoveRange of a commented cell down and back among n comments, n times", 250,
         MoveACommentedCellAmongComments},
        {"copy a sheet of n pictures into another book", 250,
         [](int32_t n) { return CopyASheetOfObjectsIntoAnotherBook(n, 0); }},
        {"copy a sheet of n groups and n pictures of one image into another book", 250,
         [](int32_t n) { return CopyASheetOfObjectsIntoAnotherBook(n, 1); }},
        {"CopySheetsFromFile of a sheet of n pictures", 250,
         [](int32_t n) { return CopyASheetOfObjectsIntoAnotherBook(n, 2); }},
        {"CopySheetsFromFile of a sheet of n groups and n pictures of one image", 250,
         [](int32_t n) { return CopyASheetOfObjectsIntoAnotherBook(n, 3); }},
        {"CopySheetsFromFile of a loaded .xlsx sheet of n charts and a chart sheet", 100,
         [](int32_t n) { return CopyASheetOfObjectsIntoAnotherBook(n, 4); }},
        {"MoveRange of a cell below n hyperlinks of a loaded BIFF8 sheet, n times", 250, MoveACellBelowLoadedBiff8Links},
        {"MoveRange of a cell below n rows of hyperlinks, merged cells, comments and rules of a loaded .xlsx sheet, n "
         "times",
         250, MoveACellBelowALoadedXlsxSheet},
        {"DeleteObject of each of n pictures from the first, beside n shapes, asking between", 250,
         [](int32_t n) { return DeletePicturesAsObjectsAskingBetween(n, 0); }},
        {"DeleteObject of each of n pictures from the middle, beside n shapes, asking between", 250,
         [](int32_t n) { return DeletePicturesAsObjectsAskingBetween(n, 1); }},
        {"DeleteObject of each of n pictures from the last, beside n shapes, asking between", 250,
         [](int32_t n) { return DeletePicturesAsObjectsAskingBetween(n, 2); }},
        {"SendObjectBackward or BringObjectForward then questions of the objects, n times on a loaded .xlsx sheet of "
         "n pictures and n groups",
         100, [](int32_t n) { return EditLoadedPicturesAskingBetween(*OpenBytes(LoadedPicturesAndGroupsPackage(n)), n, 2); }},
        {"SendObjectToBack or BringObjectToFront then a row inserted, n times on a loaded .xlsx sheet of n pictures "
         "and n groups",
         100, [](int32_t n) { return ReorderThenInsertARow(*OpenBytes(LoadedPicturesAndGroupsPackage(n)), n); }},
        {"DeleteObject of the first of n objects then questions of the objects, on a loaded BIFF5 sheet of n "
         "pictures",
         250, [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 0); }},
        {"DeleteObject of the last of n objects then questions of the objects, on a loaded BIFF5 sheet of n pictures",
         250, [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 1); }},
        {"SetObjectAnchor of each object then questions of the objects, on a loaded BIFF5 sheet of n pictures", 250,
         [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 2); }},
        {"SetObjectName or SetObjectText of each object then questions of the objects, on a loaded BIFF5 sheet of n "
         "pictures",
         250, [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 3); }},
        {"AddImage n times then questions of the objects, on a loaded BIFF5 sheet of n pictures", 250,
         [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 4); }},
        {"InsertAndCopySheets of a loaded .xlsx chart sheet n times", 100,
         [](int32_t n) { return ChartSheetsAmongMany(n, 0); }},
        {"SetActiveSheetName of each of n loaded BIFF8 chart sheets", 250,
         [](int32_t n) { return ChartSheetsAmongMany(n, 1); }},
        {"SetActiveSheetName of each of n .xlsx chart sheets", 100, [](int32_t n) { return ChartSheetsAmongMany(n, 2); }},
        {"DeleteSheets of the first of n loaded BIFF8 chart sheets, one by one", 250,
         [](int32_t n) { return ChartSheetsAmongMany(n, 3); }},
        {"DeleteSheets of the first of n .xlsx chart sheets, one by one", 100,
         [](int32_t n) { return ChartSheetsAmongMany(n, 4); }},
        {"sheet kind, object count and chart of each of n loaded BIFF8 chart sheets", 250,
         [](int32_t n) { return ChartSheetsAmongMany(n, 5); }},
        {"sheet kind, object count and chart of each of n .xlsx chart sheets", 100,
         [](int32_t n) { return ChartSheetsAmongMany(n, 6); }},
        {"DeleteObject of the first of n objects then questions of the objects, on a loaded BIFF5 sheet of n "
         "pictures of one image",
         250, [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 5); }},
        {"DeleteObject of the last of n objects then questions of the objects, on a loaded BIFF5 sheet of n "
         "pictures of one image",
         250, [](int32_t n) { return EditLoadedBiff5ObjectsAskingBetween(n, 6); }},
        {"DeleteObject of the first of n pictures of their own images, n times", 250, [](int32_t n) {
             auto file = BookOfPictures(n);
             const auto start = TClock::now();
             for (int32_t i = 0; i < n; ++i)
                 DeleteObject(*file, 1);
             return Since(start);
         }},
        {"insert and delete a row below n page breaks, n times", 250, InsertAndDeleteRowsBelowPageBreaks},
        {"SetSheetSelected of the next of n sheets then make it active, n times", 2000, SelectASheetThenActivateTheNext},
        {"InsertAndCopyRange of one cell 4 times below n pictures, n times", 250, [](int32_t n) {
             auto file = BookOfPictures(n);
             const auto start = TClock::now();
             for (int32_t i = 0; i < n; ++i)
                 file->InsertAndCopyRange(TXlsCellRange::Create(2 * n + 5, 3, 2 * n + 5, 3), 2 * n + 6, 3, 4,
                                          TFlxInsertMode::ShiftRowDown);
             return Since(start);
         }},
        {"InsertAndCopyRange of a picture's rows 4 times onto empty rows below n pictures, n times", 250,
         [](int32_t n) {
             auto file = BookOfPictures(n + 1);
             const auto start = TClock::now();
             for (int32_t i = 0; i < n; ++i)
                 file->InsertAndCopyRange(TXlsCellRange::Create(2 * n + 1, 1, 2 * n + 2, 8), 2 * n + 3 + 8 * i, 1, 4,
                                          TFlxInsertMode::NoneDown);
             return Since(start);
         }},
        {"delete the row of the last of n comments, n times", 250, [](int32_t n) {
             auto file = NewBook();
             for (int32_t i = 0; i < n; ++i)
                 file->SetCommentText(2 * i + 1, 1, u"note");
             const auto start = TClock::now();
             for (int32_t i = n - 1; i >= 0; --i)
                 file->DeleteRange(TXlsCellRange::Create(2 * i + 1, 1, 2 * i + 1, 1), TFlxInsertMode::ShiftRowDown);
             return Since(start);
         }},
        {"MoveRange of a cell below n protected ranges, n times", 250, MoveACellBelowProtectedRanges},
        {"MoveRange of a cell below n tables, n times", 250, [](int32_t n) { return MoveACellBelowTablesOrSelection(n, true); }},
        {"MoveRange of a cell below n selected ranges, n times", 250,
         [](int32_t n) { return MoveACellBelowTablesOrSelection(n, false); }},
    };
    RunCases(cases, 58);
    return 0;
}
