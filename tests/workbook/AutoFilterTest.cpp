// The autofilter of a sheet through the workbook object: the ranges of the
// corpus workbooks of both formats against an independent reading
// (autofilter/autofilters.tsv), setting and removing one with its drop-down
// arrows and "_FilterDatabase" name, and the argument checks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "TestData.h"
#include "core/CellAddress.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/sheetdrawing/ObjTemplates.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/CustomViews.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsAutoFilter.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

std::string RangeText(const TXlsCellRange& r)
{
    if (r.IsNull())
        return "";
    return Utf16ToUtf8(TCellAddress::EncodeA1(r.Top, r.Left, false, false) + u":" +
                       TCellAddress::EncodeA1(r.Bottom, r.Right, false, false));
}

// The autofilter arrows of the active sheet, by their anchor's first cell.
std::multiset<std::pair<int32_t, int32_t>> Arrows(const TXlsFile& xls)
{
    std::multiset<std::pair<int32_t, int32_t>> cells;
    for (const TSheetControl& c : GetSheetControls(xls))
        if (c.Data.IsAutoFilterArrow())
            cells.insert({c.Anchor.Row1, c.Anchor.Col1});
    return cells;
}

// Where the engine and the independent reading part, and why.
const std::map<std::string, std::string> kDifferences = {
    // The name stays when the spreadsheet removes an autofilter (or serves
    // an advanced filter); without AUTOFILTERINFO the sheet has none.
    {"biff8/poi__44593.xls\tPeopleAllocation", ""},
    {"biff8/poi__47847.xls\tInput_File", ""},
    {"biff8/calamine__OOM_alloc.xls\tData", ""},
    // A "_FilterDatabase" name whose reference was deleted.
    {"biff8/poi__StringContinueRecords.xls\tParam", ""},
};

TEST(AutoFilter, CorpusRangesMatchTheIndependentReading)
{
    std::ifstream in(zvtest::TestData("autofilter/autofilters.tsv"));
    ASSERT_TRUE(in);
    std::map<std::string, std::map<std::string, std::string>> expected;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string file, sheet, range;
        std::getline(fields, file, '\t');
        std::getline(fields, sheet, '\t');
        std::getline(fields, range, '\t');
        const auto differs = kDifferences.find(file + "\t" + sheet);
        expected[file][sheet] = differs != kDifferences.end() ? differs->second : range;
    }
    ASSERT_EQ(expected.size(), 8u);
    for (const auto& [file, sheets] : expected) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
        // Every sheet: those the reader gives no range to have none here.
        for (int32_t i = 1; i <= xls.GetSheetCount(); ++i) {
            xls.SetActiveSheetIndex(i);
            const std::string name = Utf16ToUtf8(xls.GetActiveSheetName());
            const auto found = sheets.find(name);
            const std::string want = found == sheets.end() ? "" : found->second;
            EXPECT_EQ(RangeText(xls.GetAutoFilterRange()), want) << name;
            EXPECT_EQ(xls.HasAutoFilter(), !want.empty()) << name;
        }
    }
}

TEST(AutoFilter, OpenXmlSheetKeepsItsElementAndDefinesTheNameOnlyWhenMissing)
{
    for (const char* file : {"autofilter/autofilter.xlsx", "autofilter/autofilter-noname.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
        EXPECT_EQ(xls.FindNamedRange(u"_FilterDatabase", 1), 1);
        EXPECT_EQ(xls.FindNamedRange(u"_FilterDatabase", 3), 2);
        EXPECT_EQ(xls.GetNamedRange(2).Formula, u"'It''s here'!$A$1:$A$3");
        EXPECT_EQ(xls.GetNamedRange(1).Options & 0x0001u, 1u);
        EXPECT_EQ(xls.Workbook().Sheets->GetSheet(0)->AutoFilter->DropDownCount, 3);
        EXPECT_TRUE(xls.Workbook().Sheets->GetSheet(0)->AutoFilter->KeptXml.find(u"autoFilter") != std::u16string::npos);
        EXPECT_TRUE(xls.IsInAutoFilterHeader(1, 5, 4));
        EXPECT_FALSE(xls.IsInAutoFilterHeader(1, 6, 4));
        EXPECT_FALSE(xls.IsInAutoFilterHeader(2, 1, 1));
    }
}

TEST(AutoFilter, SetAndRemoveLeaveOneArrowPerHeaderCellAndNoStrayOnes)
{
    TXlsFile xls;
    xls.NewFile(1, 0);
    xls.MergeCells(3, 3, 3, 4);
    EXPECT_FALSE(xls.HasAutoFilter());
    EXPECT_TRUE(xls.GetAutoFilterRange().IsNull());

    xls.SetAutoFilter(3, 2, 5);
    EXPECT_TRUE(xls.HasAutoFilter());
    EXPECT_EQ(RangeText(xls.GetAutoFilterRange()), "B3:E3");
    EXPECT_TRUE(xls.HasAutoFilterAt(3, 5));
    EXPECT_FALSE(xls.HasAutoFilterAt(4, 5));
    EXPECT_FALSE(xls.HasAutoFilterAt(3, 1));
    // C3:D3 is merged: one arrow for it. Anchors are 1-based.
    EXPECT_EQ(Arrows(xls), (std::multiset<std::pair<int32_t, int32_t>>{{3, 2}, {3, 3}, {3, 5}}));
    EXPECT_EQ(xls.Workbook().Sheets->GetSheet(0)->AutoFilter->DropDownCount, 4);
    const int32_t name = xls.FindNamedRange(u"_FilterDatabase", 1);
    ASSERT_GT(name, 0);
    EXPECT_EQ(xls.GetNamedRange(name).Formula, u"Sheet1!$B$3:$E$3");

    // A second filter replaces the first: its arrows and its name.
    xls.SetAutoFilter(1, 1, 2);
    EXPECT_EQ(Arrows(xls), (std::multiset<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}}));
    EXPECT_EQ(xls.GetNamedRangeCount(), 1);
    EXPECT_EQ(RangeText(xls.GetAutoFilterRange()), "A1:B1");

    xls.RemoveAutoFilter();
    EXPECT_FALSE(xls.HasAutoFilter());
    EXPECT_TRUE(xls.GetAutoFilterRange().IsNull());
    EXPECT_FALSE(xls.HasAutoFilterAt(1, 1));
    EXPECT_TRUE(Arrows(xls).empty());
    EXPECT_EQ(GetObjectCount(xls), 0);

    // No column between first and last: nothing to filter.
    xls.SetAutoFilter(2, 3, 4);
    xls.SetAutoFilter(2, 4, 3);
    EXPECT_FALSE(xls.HasAutoFilter());
    EXPECT_EQ(GetObjectCount(xls), 0);
}

TEST(AutoFilter, RemovingABinaryFilterTakesItsArrowsAndLeavesOtherObjects)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__29982.xls")));
    xls.SetActiveSheetIndex(1);
    const int32_t before = GetObjectCount(xls);
    ASSERT_EQ(Arrows(xls).size(), 11u);
    xls.RemoveAutoFilter();
    EXPECT_EQ(GetObjectCount(xls), before - 11);
    EXPECT_TRUE(Arrows(xls).empty());
    EXPECT_TRUE(xls.Workbook().Sheets->GetSheet(0)->AutoFilter->Filters.Count() == 0);
    // Set again over the same header: the same number of arrows.
    xls.SetAutoFilter(9, 1, 11);
    EXPECT_EQ(GetObjectCount(xls), before);
    EXPECT_EQ(RangeText(xls.GetAutoFilterRange()), "A9:K9");
}

// A drop-down the spreadsheet draws itself with the list type given: 3
// an autofilter arrow, 4 a validation list, 1 a pivot page field.
void AddManagedDropDown(TXlsFile& xls, int32_t row, int32_t col, uint8_t listType)
{
    TBuiltShape shape;
    shape.ObjType = static_cast<TBuiltObjType>(20);
    shape.ShapeType = 201;
    shape.Anchor = TClientAnchor::Create(TZvAnchorType::MoveDontResize, row - 1, 0, col - 1, 0, row, 0, col, 0);
    shape.OptTemplate = TOptTemplate::FilterArrow;
    shape.ObjBody = NewAutoFilterDropDownBody();
    // The list flags' high byte, after the common data, scroll bar and
    // the list data's header and empty formula.
    constexpr size_t kListType = 22 + 24 + 6 + 5;
    ASSERT_EQ(shape.ObjBody.at(kListType), 3);
    shape.ObjBody[kListType] = listType;
    TEscherDrawingTree& tree = xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
    CreateSheetDrawing(tree, xls.Drawings().EditGroup(xls.Workbook()));
    AddShapeToDrawing(tree, shape);
}

TEST(AutoFilter, SetAndRemoveLeaveValidationAndPivotDropDownsAlone)
{
    TXlsFile xls;
    xls.NewFile(1, 0);
    AddManagedDropDown(xls, 8, 2, 4);
    AddManagedDropDown(xls, 9, 3, 1);
    xls.SetAutoFilter(1, 1, 3);
    EXPECT_EQ(GetObjectCount(xls), 5);
    EXPECT_EQ(Arrows(xls).size(), 3u);
    xls.SetAutoFilter(2, 1, 2);
    EXPECT_EQ(GetObjectCount(xls), 4);
    xls.RemoveAutoFilter();
    // The two others stay, still managed, with their own list types.
    std::multiset<std::pair<int32_t, int32_t>> kept;
    for (const TSheetControl& c : GetSheetControls(xls)) {
        EXPECT_TRUE(c.Data.ManagedDropDown);
        kept.insert({c.Data.ListType, c.Anchor.Row1});
    }
    EXPECT_EQ(kept, (std::multiset<std::pair<int32_t, int32_t>>{{4, 8}, {1, 9}}));
    EXPECT_TRUE(Arrows(xls).empty());
}

TEST(AutoFilter, ArgumentsOutsideTheSheetAndNoOpenFileAreRefused)
{
    TXlsFile closed;
    EXPECT_THROW(closed.HasAutoFilter(), EZuraVezException);
    EXPECT_THROW(closed.SetAutoFilter(1, 1, 1), EZuraVezException);
    TXlsFile xls;
    xls.NewFile(1, 0);
    // ZvErr codes as they are, XlsErr codes from 1000.
    const auto code = [](auto call) {
        try {
            call();
        } catch (const EZuraVezCoreException& e) {
            return static_cast<int32_t>(e.ErrorCode());
        } catch (const EZuraVezXlsAdapterException& e) {
            return 1000 + static_cast<int32_t>(e.ErrorCode());
        }
        return -1;
    };
    EXPECT_EQ(code([&] { xls.SetAutoFilter(0, 1, 2); }), 3);
    EXPECT_EQ(code([&] { xls.SetAutoFilter(1, 1, 100000); }), 4);
    EXPECT_EQ(code([&] { xls.HasAutoFilterAt(1, 0); }), 4);
    EXPECT_EQ(code([&] { xls.IsInAutoFilterHeader(2, 1, 1); }), 1034);
    EXPECT_FALSE(xls.HasAutoFilter());
}

} // namespace
} // namespace zv
