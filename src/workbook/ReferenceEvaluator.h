#pragma once
// What a formula stands for without calculating: a constant, a cell or an
// area of a sheet, a table's columns, or a defined name standing for one of
// these. Data validations read their rules through it and chart links
// their cells; anything else needs a calculator, which this engine has not.
#include <cstdint>
#include <vector>

#include "core/CellValue.h"
#include "model/ExcelRange.h"

namespace zv {

class IWorkbookNames;
class TBaseParsedToken;
class TBaseRefToken;
class TParsedTokenList;
class TStructRefToken;
class TXlsFile;

// Names standing for names are followed this deep: a name may name itself.
constexpr int32_t MaxNameDepth = 16;

// A rectangle of one sheet: the sheet 1-based, the cells 0-based, inclusive.
struct TSheetArea {
    int32_t Sheet = 0;
    TExcelRange Rect;
};

// One operand of a formula: a value, an area, or unknown when it needs the
// calculator.
struct TFormulaOperand {
    enum TKind { Unknown, Value, Area } Kind = Unknown;
    TCellValue Constant;
    TSheetArea Cells;

    static TFormulaOperand Of(TCellValue value);
    static TFormulaOperand OfArea(int32_t sheet, const TExcelRange& rect);
};

// Where a formula is read: the sheet (1-based) and the cell (0-based) it is
// read for, and how far that cell lies from the cell its plain relative
// references were written for (N forms are offsets from the cell itself).
struct TFormulaPlace {
    int32_t Sheet = 0;
    int32_t Row = 0, Col = 0;
    int32_t ShiftRow = 0, ShiftCol = 0;
};

// The operands of a link, in formula order; Error when one of them cannot
// be read without calculating or names nothing (#REF!, a deleted sheet,
// another workbook, an unknown name, a function).
struct TLinkOperands {
    std::vector<TFormulaOperand> Operands;
    bool Error = false;
};

// Formulas name sheets through names' extern-sheet table: the workbook's
// own table (GetNamesInterface) names sheets by position, the book a
// formula was parsed with by the sheets' names.
class TReferenceEvaluator {
public:
    explicit TReferenceEvaluator(const TXlsFile& file);

    // A formula of one operand: a constant, a negated number, a reference,
    // a table's columns or a name standing for one of them.
    TFormulaOperand Operand(const TParsedTokenList& tokens, const IWorkbookNames& names,
                            const TFormulaPlace& at) const;
    // A link: operands joined by unions (and the names standing for them),
    // read for the sheet (1-based) with references as they are written.
    TLinkOperands LinkOperands(const TParsedTokenList& tokens, const IWorkbookNames& names, int32_t sheet) const;
    // The sheet (1-based) of an extern-sheet entry when it names one sheet
    // of this workbook, else 0.
    int32_t SheetOfExtern(int32_t externSheet, const IWorkbookNames& names) const;

private:
    struct TNamed;
    TFormulaOperand OperandAt(const TParsedTokenList& tokens, const IWorkbookNames& names, const TFormulaPlace& at,
                              int32_t depth) const;
    TFormulaOperand Single(const TBaseParsedToken& token, const IWorkbookNames& names, const TFormulaPlace& at,
                           int32_t depth) const;
    void AddLinkOperands(const TParsedTokenList& tokens, const IWorkbookNames& names, int32_t sheet, int32_t depth,
                         TLinkOperands& out) const;
    TNamed FollowName(const TBaseParsedToken& token, const IWorkbookNames& names, int32_t sheet) const;
    const TParsedTokenList* WorkbookName(const std::u16string& text, int32_t sheet) const;
    TFormulaOperand Reference(const TBaseRefToken& ref, const IWorkbookNames& names, const TFormulaPlace& at) const;
    TFormulaOperand TableColumns(const TStructRefToken& ref, const IWorkbookNames& names) const;

    const TXlsFile& file_;
    const IWorkbookNames& workbookNames_;
};

// Tokens that only shape the text (spaces, parentheses, mem tokens) left out.
std::vector<const TBaseParsedToken*> CalcTokens(const TParsedTokenList& tokens);

} // namespace zv
