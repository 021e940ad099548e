// The reference evaluator on its own: links of references, unions, names,
// tables' columns and constants read as areas and values, and what needs a
// calculator or names nothing flagged; single operands as the validation
// checks read them (names followed up to the limit, deleted names #REF!).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formulas/ParsedTokenList.h"
#include "formulas/StructRefToken.h"
#include "platform/Utf.h"
#include "workbook/ReferenceEvaluator.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

// "Sheet:r1,c1:r2,c2" (0-based) for an area, the value's text for a value.
std::string Describe(const TFormulaOperand& operand)
{
    switch (operand.Kind) {
    case TFormulaOperand::Area: {
        const TExcelRange& r = operand.Cells.Rect;
        return std::to_string(operand.Cells.Sheet) + ":" + std::to_string(r.FirstRow) + "," +
               std::to_string(r.FirstCol) + ":" + std::to_string(r.LastRow) + "," + std::to_string(r.LastCol);
    }
    case TFormulaOperand::Value: return "=" + Utf16ToUtf8(operand.Constant.ToStringInvariant().Value());
    default: return "unknown";
    }
}

// Two sheets, "Data" second; a table Sales on Data!B2:C6 with a totals row;
// names: Total (Data!$C$7), Both (a union), Chain -> Total, Loop -> Loop,
// Calc (a function).
class ReferenceEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file.NewFile(2);
        file.SetActiveSheetIndex(2);
        file.SetActiveSheetName(u"Data");
        file.SetCellValue(2, 2, TCellValue::FromString(u"Region"), -1);
        file.SetCellValue(2, 3, TCellValue::FromString(u"Sales"), -1);
        TTableDefinition table;
        table.Name = u"Sales";
        table.Range = TXlsCellRange::Create(2, 2, 7, 3);
        table.HasTotalsRow = true;
        table.AddColumn({u"Region", 1});
        table.AddColumn({u"Sales", 2});
        ASSERT_EQ(file.AddTable(table), u"Sales");
        file.AddNamedRange({u"Total", 0, 0, u"", u"Data!$C$7"});
        file.AddNamedRange({u"Both", 0, 0, u"", u"(Data!$A$1,Sheet1!$B$2:$B$3)"});
        file.AddNamedRange({u"Chain", 0, 0, u"", u"Total"});
        file.AddNamedRange({u"Loop", 0, 0, u"", u"1"});
        file.AddNamedRange({u"Loop", 0, 0, u"", u"Loop"});
        file.AddNamedRange({u"Calc", 0, 0, u"", u"SUM(Data!$A$1:$A$2)"});
        file.SetActiveSheetIndex(1);
    }

    std::vector<std::string> Link(std::u16string_view text, bool& error)
    {
        const std::unique_ptr<TParsedTokenList> tokens = file.ParseChartLink(text);
        const TLinkOperands link = TReferenceEvaluator(file).LinkOperands(*tokens, file.GetNamesInterface(), 1);
        error = link.Error;
        std::vector<std::string> out;
        for (const TFormulaOperand& operand : link.Operands)
            out.push_back(Describe(operand));
        return out;
    }

    TXlsFile file;
};

TEST_F(ReferenceEvaluatorTest, LinksGiveTheirAreasAndFlagWhatTheyCannotRead)
{
    struct TCase {
        const char16_t* Text;
        std::vector<std::string> Operands;
        bool Error;
    };
    const TCase cases[] = {
        {u"Sheet1!$A$1:$A$3", {"1:0,0:2,0"}, false},
        {u"Data!$B$3", {"2:2,1:2,1"}, false},
        {u"(Sheet1!$A$1,Data!$B$2:$C$2)", {"1:0,0:0,0", "2:1,1:1,2"}, false},
        {u"\"label\"", {"=label"}, false},
        {u"Total", {"2:6,2:6,2"}, false},
        {u"Both", {"2:0,0:0,0", "1:1,1:2,1"}, false},
        {u"Chain", {"2:6,2:6,2"}, false},
        // The table's data rows without header and totals, or the parts named.
        {u"Sales[Sales]", {"2:2,2:5,2"}, false},
        {u"Sales[[#Headers],[Region]]", {"2:1,1:1,1"}, false},
        {u"Sales[[#All],[Region]:[Sales]]", {"2:1,1:6,2"}, false},
        {u"Sales[[#Data],[#Totals],[Sales]]", {"2:2,2:6,2"}, false},
        // A calculation, a name without end, #REF! and a missing sheet: flagged.
        {u"Sheet1!$A$1*2", {"1:0,0:0,0", "=2"}, true},
        {u"SUM(Sheet1!$A$1:$A$3)", {"1:0,0:2,0"}, true},
        {u"Calc", {"2:0,0:1,0"}, true},
        {u"Loop", {}, true},
        {u"#REF!", {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        bool error = false;
        EXPECT_EQ(Link(c.Text, error), c.Operands);
        EXPECT_EQ(error, c.Error);
    }
}

TEST_F(ReferenceEvaluatorTest, ALinkToADeletedSheetIsFlagged)
{
    const std::unique_ptr<TParsedTokenList> tokens = file.ParseChartLink(u"Data!$A$1:$A$2");
    file.SetActiveSheetIndex(2);
    file.DeleteSheets(1);
    const TLinkOperands link = TReferenceEvaluator(file).LinkOperands(*tokens, file.GetNamesInterface(), 1);
    EXPECT_TRUE(link.Error);
    EXPECT_TRUE(link.Operands.empty());
}

TEST_F(ReferenceEvaluatorTest, OperandsFollowNamesToTheLimitAndReadEmptiedNamesAsNameErrors)
{
    // Chains one shorter than the limit read; one longer needs a calculator.
    std::u16string previous = u"Data!$A$1";
    for (int32_t i = 1; i <= MaxNameDepth + 1; ++i) {
        const std::u16string name = u"Step" + Utf8ToUtf16(std::to_string(i));
        file.AddNamedRange({name, 0, 0, u"", previous});
        previous = name;
    }
    const TReferenceEvaluator evaluator(file);
    const IWorkbookNames& names = file.GetNamesInterface();
    const auto operand = [&](std::u16string_view text) {
        return Describe(evaluator.Operand(*file.ParseChartLink(text), names, {1, 0, 0, 0, 0}));
    };
    EXPECT_EQ(operand(u"Step" + Utf8ToUtf16(std::to_string(MaxNameDepth))), "2:0,0:0,0");
    EXPECT_EQ(operand(u"Step" + Utf8ToUtf16(std::to_string(MaxNameDepth + 1))), "unknown");
    EXPECT_EQ(operand(u"-4"), "=-4");
    EXPECT_EQ(operand(u"Loop"), "unknown");
    EXPECT_EQ(operand(u"Both"), "unknown");

    // Chain uses Total, so deleting Total keeps its place with nothing defined.
    const std::unique_ptr<TParsedTokenList> total = file.ParseChartLink(u"Total");
    file.DeleteNamedRange(1);
    EXPECT_EQ(Describe(evaluator.Operand(*total, names, {1, 0, 0, 0, 0})), "=#NAME?");
}

} // namespace
