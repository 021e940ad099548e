// A worksheet's sheetPr (synchronised scrolling cell, SHEETEXT flags and tab
// colour, filter mode) and its picture element (the background), read into
// the records a binary sheet holds.
#include <gtest/gtest.h>

#include <string>

#include "LoadedPackage.h"
#include "ReportCollector.h"
#include "drawing/officeart/PictureToPng.h"
#include "model/SheetDataHolders.h"
#include "model/SheetGlobals.h"
#include "model/SheetRecords.h"
#include "model/WorkbookOptionRecords.h"

using namespace zv;
using namespace zv::test;

namespace {


TEST(XlsxSheetProperties, SheetPrAttributesAndTabColour)
{
    TPackageBuilder b;
    b.Workbook("<sheetPr syncRef=\"C4\" syncVertical=\"1\" published=\"0\" enableFormatConditionsCalculation=\"0\" "
               "filterMode=\"1\" codeName=\"Data\"><tabColor theme=\"4\" tint=\"-0.25\"/>"
               "<outlinePr summaryBelow=\"0\"/></sheetPr><sheetData/>");
    TLoadedPackage wb(b);
    const TSheet& sheet = wb.Sheet();
    ASSERT_NE(sheet.SheetGlobals->Sync, nullptr);
    EXPECT_EQ(sheet.SheetGlobals->Sync->SyncRow, 3);
    EXPECT_EQ(sheet.SheetGlobals->Sync->SyncCol, 2);
    EXPECT_TRUE(sheet.SheetGlobals->WsBool.SyncVert);
    EXPECT_FALSE(sheet.SheetGlobals->WsBool.RowSumsBelow);
    ASSERT_NE(sheet.SheetExt, nullptr);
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
    ASSERT_NE(wb.Sheet().SheetExt, nullptr);
    EXPECT_FALSE(wb.Sheet().SheetExt->GetNotPublished());
    EXPECT_TRUE(wb.Sheet().SheetExt->GetCondFmtCalc());
    EXPECT_EQ(wb.File.GetSheetTabColor(), TExcelColor::FromArgb(0xFF00B050));
}

TEST(XlsxSheetProperties, PictureElementIsTheBackground)
{
    TBytes rgba{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF};
    TBytes png;
    ASSERT_TRUE(RgbaToPng(rgba, 3, 1, png));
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
        TXlsImgType kind = TXlsImgType::Png;
        std::vector<uint8_t> bytes;
        wb.File.GetBackgroundImage(kind, bytes);
        EXPECT_EQ(kind, TXlsImgType::Unknown);
        EXPECT_TRUE(bytes.empty());
    }
    // A picture element whose id names no relationship is reported.
    TPackageBuilder b;
    b.Workbook("<sheetData/><picture r:id=\"rIdNone\"/>");
    TReportCollector reports;
    TLoadedPackage wb(b);
    EXPECT_TRUE(reports.Mentions(u"rIdNone"));
}

} // namespace
