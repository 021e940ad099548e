#pragma once
// BIFF8 formula bytes (ptgs in reverse Polish order, then the extra data of
// array constants and memory areas) to a token list.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ByteArray.h"
#include "formulas/ParsedTokenList.h"

namespace zv {

class IWorkbookNames;
class TFunctionCache;

// The defined names of the workbook, for "_xlfn." add-in calls.
class IFormulaNameList {
public:
    virtual ~IFormulaNameList() = default;
    virtual int32_t NameCount() const = 0;
    // 0-based.
    virtual std::u16string NameText(int32_t index) const = 0;
    // Each extern-sheet index a formula being read names: the workbook's
    // list reports one past its entries.
    virtual void NoteExternSheet(int32_t) const {}
};

struct TFormulaConvertBiff8ToInternal {
    // 3-D references read as offsets from the base cell (shared bodies, names...).
    bool RelativeRefs = false;
    // tRef and tArea read as tRefN and tAreaN: their relative parts are
    // offsets from the base cell (conditional-format formulas).
    bool RelativePlainRefs = false;
    // A table ptg becomes a TTableObjToken (object formulas).
    bool TableAsObject = false;
    TFunctionCache* FunctionCache = nullptr;
    // With the workbook's extern-sheet table, a 3-D reference through an
    // entry of exactly CurrentSheet (0-based) of this workbook reads as the
    // plain reference: the values of 2007 conditional formats name their own
    // sheet that way, and the sheet prefix is no part of their text. An
    // entry outside the table: XlsErr 31.
    const IWorkbookNames* References = nullptr;
    int32_t CurrentSheet = -1;
    // An unreadable formula becomes an empty list after a report instead of
    // failing the load with XlsErr 8.
    bool RecoveryMode = false;
    std::u16string FileName;
};

struct TBiff8ReadResult {
    std::unique_ptr<TParsedTokenList> Tokens;
    bool HasSubtotal = false;
    bool HasAggregate = false;
    // Offset just past the extra data the tokens used (what follows a
    // formula in a NAME record starts there).
    size_t End = 0;
};

// Reads cce bytes of ptgs at offset; the extra data follows them. row and
// col (0-based, -1 without a cell) name the cell in the error of an
// unreadable formula: XlsErr 8 with row + 1, column + 1 and the ptg.
// Other failures: XlsErr 10 (array item of an unknown type), XlsErr 4 (a
// jump into the middle of a ptg).
TBiff8ReadResult ConvertBiff8ToTokensEx(const TFormulaConvertBiff8ToInternal& settings, const IFormulaNameList* names,
                                        int32_t row, int32_t col, TByteSpan data, size_t offset, size_t cce);
std::unique_ptr<TParsedTokenList> ConvertBiff8ToTokens(const TFormulaConvertBiff8ToInternal& settings,
                                                       const IFormulaNameList* names, int32_t row, int32_t col,
                                                       TByteSpan data, size_t offset, size_t cce);

// Whether an extern-sheet entry names sheets of this workbook (an add-in's
// does not); an entry outside the table: XlsErr 31.
bool IsLocalReference(const IWorkbookNames& references, int32_t externSheet);

// Operations on stored token lists.
struct TTokenManipulator {
    static TBiff8ReadResult CreateFromBiff8(const IFormulaNameList* names, int32_t row, int32_t col, TByteSpan data,
                                            size_t offset, size_t cce, bool relativeRefs, TFunctionCache& cache,
                                            bool recoveryMode = false, std::u16string_view fileName = {});
    // A 3-D reference, 3-D area or external name (or, with includeNames, a name).
    static bool HasExternRefs(const TParsedTokenList& tokens, bool includeNames);
    // A 3-D reference, 3-D area or name through an extern sheet of another
    // workbook (an add-in's functions are none); false without references.
    // An extern sheet outside the table: XlsErr 31.
    static bool HasExternalBookRefs(const TParsedTokenList& tokens, const IWorkbookNames* references);
    // tRefN and tAreaN become plain references for the base cell.
    static void ConvertRelativeRefs(TParsedTokenList& tokens, int32_t baseRow, int32_t baseCol, int32_t gridKind);
    // The relative parts of N forms move; plain tokens stay.
    static void OffsetRelativeRefs(TParsedTokenList& tokens, int32_t rowOffset, int32_t colOffset, int32_t gridKind);
    // SUBTOTAL and AGGREGATE calls.
    static void ScanFunctions(const TParsedTokenList& tokens, bool& hasSubtotal, bool& hasAggregate);
};

} // namespace zv
