#pragma once
// What a workbook holds, as comparable text: every cell (value and XF) and
// formula text, and the counts of each sheet's items. Corpus-wide tests
// compare two loads, or a workbook before and after edits that should
// cancel out.
#include <string>
#include <vector>

#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv::test {

struct TFingerprint {
    std::vector<std::string> Cells;     // "sheet:row:col xf value"
    std::vector<std::string> Formulas;  // "sheet:row:col text"
    std::vector<std::string> Items;     // counts of what the sheets and the book hold
    std::vector<std::string> Names;     // "name scope formula"
};

inline std::string CellKey(int32_t sheet, int32_t row, int32_t col)
{
    return std::to_string(sheet) + ":" + std::to_string(row) + ":" + std::to_string(col);
}

// Leaves the first sheet active.
inline TFingerprint ReadFingerprint(TXlsFile& file)
{
    TFingerprint f;
    f.Items.push_back("names " + std::to_string(file.GetNamedRangeCount()));
    f.Items.push_back("links " + std::to_string(file.GetLinkCount()));
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i) {
        const TXlsFile::TNamedRangeText name = file.GetNamedRange(i);
        f.Names.push_back(Utf16ToUtf8(name.Name) + " " + std::to_string(name.SheetIndex) + " " +
                          Utf16ToUtf8(name.Formula));
    }
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        const std::string s = std::to_string(sheet) + " ";
        f.Items.push_back(s + Utf16ToUtf8(file.GetSheetName(sheet)));
        f.Items.push_back(s + "merged " + std::to_string(file.GetMergedCellCount()));
        f.Items.push_back(s + "images " + std::to_string(file.GetImageCount()));
        f.Items.push_back(s + "objects " + std::to_string(file.GetObjectCount()));
        f.Items.push_back(s + "comment rows " + std::to_string(file.GetCommentRowCount()));
        f.Items.push_back(s + "links " + std::to_string(file.GetHyperlinkCount()));
        f.Items.push_back(s + "validations " + std::to_string(file.GetDataValidationCount()));
        f.Items.push_back(s + "conditional formats " + std::to_string(file.GetConditionalFormatCount()));
        // The edit tests read every sheet after each edit, and most rows of
        // the sheets hold no cell (tens of millions over a run): those are
        // passed over on the sheet's own row list, where the workbook's count
        // of cells in the row is 0.
        const TCellList* list = file.Workbook().Sheets->GetSheet(sheet - 1)->Cells.get();
        const int32_t rows = file.GetSheetRowCount(sheet);
        for (int32_t row = 1; row <= rows; ++row) {
            const TCellAndRowRecordList* cells = list ? list->GetRowList(row - 1) : nullptr;
            if (!cells || cells->Count() == 0)
                continue;
            for (int32_t i = 1, count = file.ColCountInRow(sheet, row); i <= count; ++i) {
                const int32_t col = file.ColFromIndex(sheet, row, i);
                int32_t xf = -1;
                const TCellValue value = file.GetSheetCellValueWithXF(sheet, row, col, xf);
                std::string text;
                if (value.IsFormula()) {
                    const TFormula formula = value.AsFormula();
                    text = "=" + Utf16ToUtf8(TCellValue::FromSingleFormulaValue(formula.Result()).ToPlainString());
                    f.Formulas.push_back(CellKey(sheet, row, col) + " " + Utf16ToUtf8(formula.Text()));
                } else {
                    text = Utf16ToUtf8(value.ToPlainString());
                }
                f.Cells.push_back(CellKey(sheet, row, col) + " " + std::to_string(xf) + " " + text);
            }
        }
    }
    if (file.GetSheetCount() > 0)
        file.SetActiveSheetIndex(1);
    return f;
}

} // namespace zv::test
