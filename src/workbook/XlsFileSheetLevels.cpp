// Keep-together levels written out as cells, and the names behind an
// extern-sheet entry of formulas.
#include "core/StringComparer.h"
#include "formulas/WorkbookNames.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

// Rows and columns here count from 1, and each level becomes a number in its own row of the given
// column, formatted with xf. A sheet with no used rows gets no cells.
void TXlsFile::DumpKeepRowsTogetherLevels(int32_t col, int32_t xf)
{
    CheckOpen();
    CheckCol(col);
    // Counted before the first level is written, which may add a row.
    const int32_t rows = GetUsedRowCount();
    for (int32_t row = 1; row <= rows; ++row)
        SetCellValueNumber(row, col, GetKeepRowsTogether(row), xf);
}

void TXlsFile::DumpKeepColsTogetherLevels(int32_t row, int32_t xf)
{
    CheckOpen();
    CheckRow(row);
    // Read once before the loop, so cells the loop writes into this row cannot move its end.
    const int32_t cols = GetUsedColCountWithFormats();
    for (int32_t col = 1; col <= cols; ++col)
        SetCellValueNumber(row, col, GetKeepColsTogether(col), xf);
}

// The three outputs are emptied before the first check that can fail, so a caller never keeps
// names from an earlier call. For a reference inside this workbook, book stays empty.
void TXlsFile::GetExternalReferenceNames(int32_t reference, std::u16string& book, std::u16string& firstSheet,
                                         std::u16string& lastSheet) const
{
    book.clear();
    firstSheet.clear();
    lastSheet.clear();
    CheckLoaded();
    const TExternSheetView entry = GetExternSheet(reference);
    std::vector<std::u16string> sheetNames;
    if (entry.External) {
        book = entry.BookName;
        const IWorkbookNames& names = formulaText_.Names(*workbook_->Globals);
        for (int32_t i = 0; i < names.ExternalLinkCount(); ++i) {
            TExternalLinkView link = names.ExternalLinkAt(i);
            // The first workbook link whose target equals the entry's book name, ignoring case,
            // supplies the sheet names. Without a match the list stays empty, so book is filled
            // but both sheet names come back empty.
            if (link.Kind == TExternalLinkView::Workbook &&
                GetOrdinalIgnoreCaseComparer().Equals(link.Target, entry.BookName)) {
                sheetNames = std::move(link.SheetNames);
                break;
            }
        }
    } else {
        for (int32_t i = 0; i < GetSheetCount(); ++i)
            sheetNames.push_back(GetSheetName(i + 1));
    }
    // Entry positions count from 0 while GetSheetName counts from 1, so position 0 gives sheet 1.
    // A position outside the list, such as -1 or 3 among three sheets, gives an empty name.
    const auto nameOf = [&sheetNames](int32_t sheet) {
        return sheet >= 0 && sheet < static_cast<int32_t>(sheetNames.size()) ? sheetNames[static_cast<size_t>(sheet)]
                                                                             : std::u16string();
    };
    firstSheet = nameOf(entry.FirstSheet);
    lastSheet = nameOf(entry.LastSheet);
}

} // namespace zv
