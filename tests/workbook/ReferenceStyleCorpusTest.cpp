// Every formula of the corpus read in R1C1 notation and entered again in
// it stores the same formula: its A1 text afterwards is the one it had.
#include "TestData.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TEST(ReferenceStyle, EveryCorpusFormulaReadsBackFromItsR1C1Text)
{
    int32_t formulas = 0;
    std::set<std::string> refused;
    int32_t names = 0;
    for (const zvtest::TManifestRow& row : zvtest::Manifest()) {
        const std::string path = zvtest::TestData(row.Path);
        if (std::filesystem::file_size(path) > 150'000)
            continue;
        SCOPED_TRACE(row.Path);
        TXlsFile file;
        file.Protection.OpenPassword = Utf8ToUtf16(row.Password);
        try {
            file.Open(Utf8ToUtf16(path));
        } catch (const EZuraVezException&) {
            continue;  // refused or damaged
        }
        // The defined names likewise (function and macro names have no formula).
        for (int32_t index = 1; index <= file.GetNamedRangeCount(); ++index) {
            const TXlsFile::TNamedRangeText a1 = file.GetNamedRange(index);
            if (a1.Formula.empty() || (a1.Options & 0x000E) != 0)
                continue;
            file.SetReferenceStyle(1);
            TXlsFile::TNamedRangeText r1c1 = file.GetNamedRange(index);
            SCOPED_TRACE(Utf16ToUtf8(a1.Name) + " " + Utf16ToUtf8(a1.Formula) + " / " + Utf16ToUtf8(r1c1.Formula));
            try {
                file.ModifyNamedRange(index, r1c1);
            } catch (const EZuraVezException& e) {
                ADD_FAILURE() << Utf16ToUtf8(e.Message());
            }
            file.SetReferenceStyle(0);
            EXPECT_EQ(Utf16ToUtf8(file.GetNamedRange(index).Formula), Utf16ToUtf8(a1.Formula));
            ++names;
        }
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
            file.SetActiveSheetIndex(sheet);
            for (int32_t r = 1; r <= file.GetSheetRowCount(sheet); ++r)
                for (int32_t i = 1; i <= file.ColCountInRow(sheet, r); ++i) {
                    const int32_t col = file.ColFromIndex(sheet, r, i);
                    int32_t xf = -1;
                    const TCellValue a1 = file.GetSheetCellValueWithXF(sheet, r, col, xf);
                    // Array and table spans are entered over their range, not a cell.
                    if (!a1.IsFormula() || a1.AsFormula().Text().empty() || a1.AsFormula().Text()[0] == u'{' ||
                        !a1.AsFormula().Span().IsOneCell() || !a1.AsFormula().Span().TopLeft())
                        continue;
                    file.SetReferenceStyle(1);
                    const std::u16string r1c1 = file.GetSheetCellValueWithXF(sheet, r, col, xf).AsFormula().Text();
                    SCOPED_TRACE(std::to_string(sheet) + "!R" + std::to_string(r) + "C" + std::to_string(col) + " " +
                                 Utf16ToUtf8(a1.AsFormula().Text()) + " / " + Utf16ToUtf8(r1c1));
                    try {
                        file.SetCellFormula(r, col, r1c1, xf);
                    } catch (const EZuraVezCoreException& e) {
                        // Typed in, a function outside the function table and
                        // the add-in lists needs the workbook's leave.
                        ASSERT_EQ(e.ErrorCode(), ZvErr::FunctionNotFound) << Utf16ToUtf8(e.Message());
                        const std::string message = Utf16ToUtf8(e.Message());
                        const size_t open = message.find('"');
                        refused.insert(message.substr(open + 1, message.find('"', open + 1) - open - 1));
                        file.SetAcceptUnknownIdentifiers(true);
                        file.SetCellFormula(r, col, r1c1, xf);
                        file.SetAcceptUnknownIdentifiers(false);
                    }
                    file.SetReferenceStyle(0);
                    EXPECT_EQ(Utf16ToUtf8(file.GetSheetCellValueWithXF(sheet, r, col, xf).AsFormula().Text()),
                              Utf16ToUtf8(a1.AsFormula().Text()));
                    ++formulas;
                }
        }
    }
    EXPECT_GT(formulas, 1000);
    EXPECT_GT(names, 40);
    // Typed in, only the worksheet functions, the analysis functions and the
    // prefixed newer ones are known: macro-sheet commands, the workbooks' own
    // VBA functions and functions of localized versions need the workbook's
    // leave (or a registration).
    const std::set<std::string> commands = {"ALIGNMENT",       "BORDER",         "COLUMN.WIDTH", "DELETE.NAME",
                                            "EDIT.COLOR",      "FORMAT.FONT",    "PATTERNS",     "ROW.HEIGHT",
                                            "RUN",             "SELECT",         "WINDOW.MAXIMIZE", "WINDOW.RESTORE",
                                            "WINDOW.SIZE",     "WORKBOOK.HIDE",  "WORKBOOK.SELECT"};
    std::set<std::string> expected = {"COMMENT", "DOFMT", "NUMFMT", "JIS", "YEN"};
    expected.insert(commands.begin(), commands.end());
    EXPECT_EQ(refused, expected);
}

} // namespace
} // namespace zv
