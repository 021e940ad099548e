// dataValidations elements of a worksheet part.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "openxml/XlsxDataValidations.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

struct TLoaded {
    explicit TLoaded(const std::string& sheetXml) : Stream(TPackageBuilder().Workbook(sheetXml).Build())
    {
        File.OpenStream(Stream, 0);
    }
    TMemoryStream Stream;
    TXlsFile File;
    const TDataValidationList& List() const { return *File.Workbook().Sheets->GetSheet(0)->DataValidations; }
};

std::string Dv(const std::string& attributes, const std::string& children = "")
{
    return "<sheetData/><dataValidations count=\"1\"><dataValidation " + attributes + ">" + children +
           "</dataValidation></dataValidations>";
}

TEST(XlsxDataValidations, ListsTablesAndFlags)
{
    TLoaded explicitList(Dv("type=\"list\" sqref=\"A1\" showDropDown=\"1\" errorStyle=\"information\" "
                            "imeMode=\"fullKatakana\" errorTitle=\"E\" prompt=\"P\"",
                            "<formula1>\"Yes,No\"</formula1>"));
    const TDataValidationInfo info = explicitList.File.GetDataValidationInfo(1);
    EXPECT_TRUE(info.ExplicitList);
    EXPECT_EQ(info.FirstFormula, std::u16string(u"\"Yes") + u'\0' + u"No\"");
    EXPECT_FALSE(info.ShowDropDown);
    EXPECT_EQ(info.ErrorStyle, 2);
    EXPECT_EQ(info.ImeMode, 5);
    EXPECT_EQ(info.ErrorTitle, u"E");
    EXPECT_EQ(info.InputMessage, u"P");

    TLoaded rangeList(Dv("type=\"list\" sqref=\"B2:B5 D2\" operator=\"lessThanOrEqual\"",
                         "<formula1>$A$1:$A$5</formula1><other/>"));
    ASSERT_EQ(rangeList.File.GetDataValidationCount(), 1);
    const TDataValidationInfo ranged = rangeList.File.GetDataValidationInfo(1);
    EXPECT_FALSE(ranged.ExplicitList);
    EXPECT_TRUE(ranged.ShowDropDown);
    EXPECT_EQ(ranged.Operator, 7);
    EXPECT_EQ(ranged.FirstFormula, u"$A$1:$A$5");
    EXPECT_EQ(rangeList.File.GetDataValidationRanges(1).size(), 2u);

    TLoaded unknown(Dv("type=\"nonsense\" operator=\"nearly\" sqref=\"C3\""));
    EXPECT_EQ(unknown.File.GetDataValidationInfo(1).Kind, 0);
    EXPECT_EQ(unknown.File.GetDataValidationInfo(1).Operator, 0);
}

TEST(XlsxDataValidations, FormulasAreRelativeToTheStartCell)
{
    int32_t row = -1, col = -1;
    ASSERT_TRUE(DvStartAddress({TXlsCellRange::Create(1, 3, 2, 3), TXlsCellRange::Create(4, 1, 4, 1)}, row, col));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(col, 1);
    EXPECT_FALSE(DvStartAddress({}, row, col));

    // Custom rule over C2:C4 refers to the cell on its left.
    TLoaded custom(Dv("type=\"custom\" sqref=\"C2:C4\"", "<formula1>B2&gt;0</formula1>"));
    EXPECT_EQ(custom.File.GetDataValidationInfo(1).FirstFormula, u"B2>0");
}

TEST(XlsxDataValidations, HeaderAttributesAndErrors)
{
    TLoaded header("<sheetData/><dataValidations disablePrompts=\"1\" xWindow=\"30\" yWindow=\"40\">"
                   "<dataValidation sqref=\"A1\"/></dataValidations>");
    EXPECT_TRUE(header.List().GetInputBoxClosed());
    EXPECT_EQ(header.List().GetWindowLeft(), 30);
    EXPECT_EQ(header.List().GetWindowTop(), 40);

    TLoaded empty("<sheetData/><dataValidations disablePrompts=\"1\" xWindow=\"30\"/>");
    EXPECT_FALSE(empty.List().HasDval());

    // 255 characters, 256 with the "=": too long.
    EXPECT_EQ(XlsErrOf([] { TLoaded l(Dv("type=\"whole\" sqref=\"A1\"",
                                          "<formula1>" + std::string(255, '1') + "</formula1>")); }),
              75);
    EXPECT_EQ(XlsErrOf([] { TLoaded l(Dv("type=\"whole\" sqref=\"A1\"", "<formula1>1</formula1><formula2>" +
                                                                          std::string(300, '1') + "</formula2>")); }),
              76);
}

} // namespace
