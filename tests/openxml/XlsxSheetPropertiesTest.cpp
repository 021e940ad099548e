// A worksheet's sheetPr (synchronised scrolling cell, SHEETEXT flags and tab
// colour, filter mode) and its picture element (the background), read into
// the records a binary sheet holds.
#include <gtest/gtest.h>

#include <string>

#include "LoadedPackage.h"
#include "ReportCollector.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"
#include "model/SheetDataHolders.h"
#include "model/SheetGlobals.h"
#include "model/SheetRecords.h"
#include "model/WorkbookOptionRecords.h"

using namespace zv;
using namespace zv::test;

namespace {


// The sheetPr below sets each attribute to the opposite of its default where it has one, so a
// value that was not read shows up as a failed expectation. Its parts land in different records:
// SheetGlobals, SheetExt and SortAndFilter.
TEST(XlsxSheetProperties, SheetPrAttributesAndTabColour)
{
    TPackageBuilder b;
    b.Workbook("<sheetPr syncRef=\"C4\" syncVertical=\"1\" published=\"0\" enableFormatConditionsCalculation=\"0\" "
               "filterMode=\"1\" codeName=\"Data\"><tabColor theme=\"4\" tint=\"-0.25\"/>"
               "<outlinePr summaryBelow=\"0\"/></sheetPr><sheetData/>");
    TLoadedPackage wb(b);
    const TSheet& sheet = wb.Sheet();
    ASSERT_NE(sheet.SheetGlobals->Sync, nullptr);
    // The file writes C4 counted from one, the record counts from zero: row 4 becomes 3 and column
    // C becomes 2.
    EXPECT_EQ(sheet.SheetGlobals->Sync->SyncRow, 3);
    EXPECT_EQ(sheet.SheetGlobals->Sync->SyncCol, 2);
    EXPECT_TRUE(sheet.SheetGlobals->WsBool.SyncVert);
    EXPECT_FALSE(sheet.SheetGlobals->WsBool.RowSumsBelow);
    ASSERT_NE(sheet.SheetExt, nullptr);
    // The record holds the negation of the attribute, so published="0" reads back as true, while
    // the calculation flag in the next check keeps the sense of its attribute.
    EXPECT_TRUE(sheet.SheetExt->GetNotPublished());
    EXPECT_FALSE(sheet.SheetExt->GetCondFmtCalc());
    ASSERT_NE(sheet.SortAndFilter, nullptr);
    EXPECT_TRUE(sheet.SortAndFilter->FilterMode);
    EXPECT_EQ(wb.File.GetSheetTabColor(), TExcelColor::FromThemeTint(4, -0.25));
}

TEST(XlsxSheetProperties, DefaultsLeaveTheSheetWithoutSheetExt)
{
    // Published, calculated and without tab colour: nothing to keep.
    for (const char* xml : {"<sheetPr/>", "<sheetPr published=\"1\" enableFormatConditionsCalculation=\"true\"/>", ""}) {
        // The loop shares its expectations among three inputs, so the trace tells which XML
        // failed. The empty string stands for a sheet with no sheetPr element at all.
        SCOPED_TRACE(xml);
        TPackageBuilder b;
        b.Workbook(std::string(xml) + "<sheetData/>");
        TLoadedPackage wb(b);
        EXPECT_EQ(wb.Sheet().SheetExt, nullptr);
        EXPECT_EQ(wb.Sheet().SheetGlobals->Sync, nullptr);
        EXPECT_EQ(wb.File.GetSheetTabColor(), TExcelColor());
    }
    // A tab colour alone keeps the flags at their defaults.
    TPackageBuilder b;
    b.Workbook("<sheetPr><tabColor rgb=\"FF00B050\"/></sheetPr><sheetData/>");
    TLoadedPackage wb(b);
    // The colour alone is enough to create the record, which is why the flags must then hold the
    // values the attributes default to: published, and calculated.
    ASSERT_NE(wb.Sheet().SheetExt, nullptr);
    EXPECT_FALSE(wb.Sheet().SheetExt->GetNotPublished());
    EXPECT_TRUE(wb.Sheet().SheetExt->GetCondFmtCalc());
    EXPECT_EQ(wb.File.GetSheetTabColor(), TExcelColor::FromArgb(0xFF00B050));
}

TEST(XlsxSheetProperties, PictureElementIsTheBackground)
{
    // Three RGBA pixels of four bytes make the 12 bytes that the width of 3 and height of 1 passed
    // to RgbaToPng call for.
    TBytes rgba{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF};
    TBytes png;
    ASSERT_TRUE(RgbaToPng(rgba, 3, 1, png));
    // The part is stored as image1.bin in each case, so the target alone decides whether the
    // relationship resolves, and the bytes decide whether a picture is recognised.
    auto withPicture = [&](const std::string& target, const std::string& bytes, const std::string& type) {
        TPackageBuilder b;
        b.Workbook("<sheetData/><picture r:id=\"rIdP\"/>");
        b.Rel("/xl/worksheets/sheet1.xml", {"rIdP", RelBase + "image", target});
        b.Part("/xl/media/image1.bin", bytes, type);
        return b;
    };
    {
        TLoadedPackage wb(withPicture("../media/image1.bin", std::string(png.begin(), png.end()), "image/png"));
        std::vector<uint8_t> bytes;
        int32_t width = 0, height = 0;
        EXPECT_EQ(wb.File.GetSheetBackground(bytes, width, height), TXlsImgType::Png);
        EXPECT_EQ(bytes, png);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 1);
    }
    // Bytes of no known kind, and a relationship to a missing part: no
    // background, and the workbook loads.
    for (const std::string& target : {std::string("../media/image1.bin"), std::string("../media/none.png")}) {
        SCOPED_TRACE(target);
        TLoadedPackage wb(withPicture(target, "plain text, no picture", "application/octet-stream"));
        // The kind starts as Png so that Unknown afterwards proves the call wrote it; starting
        // from Unknown would pass even if nothing were set.
        TXlsImgType kind = TXlsImgType::Png;
        std::vector<uint8_t> bytes;
        wb.File.GetBackgroundImage(kind, bytes);
        EXPECT_EQ(kind, TXlsImgType::Unknown);
        EXPECT_TRUE(bytes.empty());
    }
    // A picture element whose id names no relationship is reported.
    TPackageBuilder b;
    b.Workbook("<sheetData/><picture r:id=\"rIdNone\"/>");
    // The collector has to exist before the package is loaded, because the report is raised during
    // loading.
    TReportCollector reports;
    TLoadedPackage wb(b);
    EXPECT_TRUE(reports.Mentions(u"rIdNone"));
}

// Many sheets showing one large background part all keep it, sharing one
// copy: reading the part once per sheet spent the package's inflate budget
// (100 MB for a small package) and left the later sheets without their
// background. Setting another background on one sheet leaves the others'.
TEST(XlsxSheetProperties, ManySheetsOfOneLargeBackgroundAllKeepIt)
{
    // A real one-pixel PNG comes first, so the kind is still recognised. The bytes appended after
    // it repeat every 256 positions, which lets them deflate well.
    TBytes png;
    ASSERT_TRUE(RgbaToPng(TBytes{0x10, 0x20, 0x30, 0xFF}, 1, 1, png));
    // 4 MB that deflate to some 20 KB.
    for (size_t i = 0; i < (size_t{4} << 20); ++i)
        png.push_back(static_cast<uint8_t>(i * 7));
    // Thirty sheets of 4 MB come to 120 MB when the part is inflated once per sheet, which exceeds
    // the 100 MB budget; a much smaller count would pass without sharing.
    constexpr int32_t count = 30;
    TPackageBuilder b;
    std::string sheets;
    for (int32_t i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        b.Rel("/xl/workbook.xml", {"rId" + n, RelBase + "worksheet", "worksheets/sheet" + n + ".xml"});
        b.Part("/xl/worksheets/sheet" + n + ".xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                                        "\"><sheetData/><picture r:id=\"rIdP\"/></worksheet>");
        b.Rel("/xl/worksheets/sheet" + n + ".xml", {"rIdP", RelBase + "image", "../media/image1.png"});
    }
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheets>" + sheets + "</sheets></workbook>");
    b.Part("/xl/media/image1.png", std::string(png.begin(), png.end()), "image/png");
    TLoadedPackage wb(b);
    ASSERT_EQ(wb.File.GetSheetCount(), count);
    // This moves the active sheet as a side effect, so code that edits a sheet afterwards has to
    // select it again.
    const auto background = [&](int32_t sheet) {
        wb.File.SetActiveSheetIndex(sheet);
        TXlsImgType kind = TXlsImgType::Unknown;
        std::vector<uint8_t> bytes;
        wb.File.GetBackgroundImage(kind, bytes);
        return std::make_pair(kind, bytes);
    };
    const auto record = [&](int32_t sheet) -> const TBackgroundPictureRecord* {
        // Sheet numbers in this test count from one as the File calls do, but the model's list
        // counts from zero, hence the subtraction.
        const TMiscRecordList& records = *wb.File.Workbook().Sheets->GetSheet(sheet - 1)->OtherRecords;
        for (int32_t i = 0; i < records.Count(); ++i)
            if (const auto* r = dynamic_cast<const TBackgroundPictureRecord*>(records[i]))
                return r;
        return nullptr;
    };
    // The last sheet matters most here: it is the one that would lose its picture when the budget
    // runs out partway.
    for (const int32_t i : {1, count}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(background(i), std::make_pair(TXlsImgType::Png, png));
    }
    ASSERT_TRUE(record(1) && record(count));
    // Equal bytes would not prove sharing, so the two records are asked directly whether they hold
    // the same copy.
    EXPECT_TRUE(record(1)->Picture.SharesWith(record(count)->Picture));

    TBytes other;
    ASSERT_TRUE(RgbaToPng(TBytes{0xFF, 0, 0, 0xFF}, 1, 1, other));
    wb.File.SetActiveSheetIndex(2);
    wb.File.SetBackgroundImage(other);
    // Sheet 2 changes while its neighbours 1 and 3 keep the first picture, so replacing a shared
    // background must detach the sheet and not overwrite the common bytes.
    EXPECT_EQ(background(2), std::make_pair(TXlsImgType::Png, other));
    EXPECT_EQ(background(1), std::make_pair(TXlsImgType::Png, png));
    EXPECT_EQ(background(3), std::make_pair(TXlsImgType::Png, png));
}

} // namespace
