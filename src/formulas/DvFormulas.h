#pragma once
// The formulas of data validations: token lists read from DV records or
// parsed from text, their text for the workbook interface, and the building
// of a validation from the texts of a TDataValidationInfo.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokenList.h"
#include "model/DataValidation.h"
#include "model/RangeEdit.h"

namespace zv {

class TFunctionCache;
class IFormulaGlobals;
class ITableCellText;

// Grows the area (0-based) to hold the cell; an empty area becomes that cell.
void WidenToCell(TExcelRange& area, int32_t row, int32_t col);

class TDvTokenFormula final : public TDvFormula {
public:
    // bytes: the BIFF8 form the tokens were read from (kept for writing);
    // book: the book a text formula was parsed against (its sheet and name
    // references point into it), nil for a formula of the workbook's own.
    TDvTokenFormula(std::unique_ptr<TParsedTokenList> tokens, std::shared_ptr<TFunctionCache> cache,
                    std::vector<uint8_t> bytes, std::shared_ptr<TFormulaBook> book = nullptr);
    bool SameFormula(const TDvFormula& other) const override;
    bool UsesOtherSheets() const override;
    bool NamesExternSheets() const override;
    TByteSpan Biff8Bytes() const override { return bytes_; }
    // Same tokens come in the same number.
    size_t SameFormulaHash() const override;
    bool HoldsReferences() const override;

    const TParsedTokenList& Tokens() const { return *tokens_; }
    const TFormulaBook* Book() const { return book_.get(); }

    // The formula after a range edit (nil: none), its references following
    // as those of a cell formula at (row, col) do, that cell going to
    // (newRow, newCol) (0-based). The plain references of a formula read
    // from a file are written for the base cell; the result holds offsets
    // from the cell, as a formula parsed from text does. Nil when the
    // formula holds no reference the edit reaches. A reference this system
    // cannot read: ETokenException, as for cell formulas.
    std::shared_ptr<const TDvTokenFormula> Arranged(int32_t baseRow, int32_t baseCol, int32_t row, int32_t col,
                                                    int32_t newRow, int32_t newCol, const TRangeEdit* edit,
                                                    const TArrangeScope& scope) const;
    // The rows and columns (0-based) the references that an edit in the
    // scope may move reach, the formula read at its base cell as Arranged
    // reads it, added to area. False for a reference this system cannot
    // read: every edit must look at the formula.
    bool AddEditReach(int32_t baseRow, int32_t baseCol, const TArrangeScope& scope, TExcelRange& area) const;
    // Whether every relative part of its references is an offset from the
    // cell, as Arranged leaves them: making it relative again changes nothing.
    bool IsRelativeForm() const;
    // Each extern sheet replaced as map gives it (nil: none changes).
    std::shared_ptr<const TDvTokenFormula> WithExternSheets(const std::function<int32_t(int32_t)>& map) const;
    // Each defined name (its 1-based index) replaced as map gives it (nil:
    // none changes).
    std::shared_ptr<const TDvTokenFormula> WithNames(const std::function<int32_t(int32_t)>& map) const;

private:
    std::shared_ptr<TFunctionCache> cache_;
    std::unique_ptr<TParsedTokenList> tokens_;
    std::vector<uint8_t> bytes_;
    std::shared_ptr<TFormulaBook> book_;
};

// The text of a formula, without "=", its relative references taken from
// the base cell (0-based). A formula parsed from text prints through its own
// book; a read one through the globals given. With tableCells, structured
// references name table columns as their header cells show them.
std::u16string DvFormulaText(const TDvFormula& formula, int32_t baseRow, int32_t baseCol,
                             const IFormulaGlobals* globals, const ITableCellText* tableCells = nullptr);
// The info of an entry, formula texts relative to the top-left of its ranges.
TDataValidationInfo DataValidationInfo(const TDataValidation& entry, const IFormulaGlobals* globals,
                                       const ITableCellText* tableCells = nullptr);

// Every formula of the list's rules replaced by what change gives for it
// (nil: it stays).
void ForEachDvFormula(TDataValidationList& list,
                      const std::function<std::shared_ptr<const TDvTokenFormula>(const TDvTokenFormula&)>& change);

// What text formulas are parsed against.
struct TDvParseContext {
    std::shared_ptr<TFormulaBook> Book;
    int32_t SheetIndex = 1;  // 1-based
    bool HasBase = false;
    int32_t BaseRow = 0, BaseCol = 0;  // 0-based
    // Table columns named as their header cells show them; nil: as stored.
    const ITableCellText* TableCells = nullptr;
};

// A validation built from an info, not yet in any list: formula texts of
// 256 characters or more raise XlsErr 75 / 76 (an explicit list counts its
// own characters, not its "=" and quotes); each non-empty text is
// parsed (strictly unless loading or lenient; the first formula of a list
// as a reference); unless loading, the rule is checked (XlsErr 77 / 78).
std::unique_ptr<TDataValidation> BuildDataValidation(const TDataValidationInfo& info, const TDvParseContext& context,
                                                     bool loading, bool lenient);

} // namespace zv
