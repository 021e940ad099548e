#pragma once
// Formula cells: the formula as tokens, the result the file stored, the
// options of the FORMULA record, and the ARRAY or TABLE record that belongs
// to it; the shared formulas of a sheet while it loads.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/ByteArray.h"
#include "core/CellValue.h"
#include "core/SingleFormulaValue.h"
#include "formulas/FormulaSideRecords.h"
#include "formulas/FormulaToText.h"
#include "formulas/ParsedTokenList.h"
#include "model/CellFormulaChanges.h"
#include "model/RowColRecords.h"

namespace zv {

class IFormulaNameList;
class TCellList;
class TFunctionCache;

// How a sheet's formulas are read: the workbook's function cache (kept
// alive by every formula that points into it), its names and the recovery
// mode of the workbook object.
struct TFormulaReadContext {
    std::shared_ptr<TFunctionCache> Cache;
    const IFormulaNameList* Names = nullptr;
    bool RecoveryMode = false;
    // Named in the report of an unreadable formula.
    std::u16string FileName;
};

// ARRAY (0x0221, 0x0021): the range of an array formula and its tokens.
class TArrayRecord {
public:
    static constexpr int32_t RecordId = 0x0221;
    // Range, options, reserved, token length at 12, tokens from 14; a body
    // too short for its fixed part: XlsErr 14; unreadable tokens: XlsErr 8.
    static std::unique_ptr<TArrayRecord> Load(int32_t id, TByteSpan body, const TFormulaReadContext& context);
    std::unique_ptr<TArrayRecord> Copy() const;
    // An array formula entered over a range (0-based); the tokens, which
    // point into the cache, are taken over.
    static std::unique_ptr<TArrayRecord> CreateFromRange(int32_t id, int32_t options,
                                                         std::shared_ptr<TFunctionCache> cache,
                                                         std::unique_ptr<TParsedTokenList> tokens,
                                                         const TXlsCellRange& range);

    int32_t RowCount() const { return LastRow - FirstRow + 1; }
    int32_t ColCount() const { return LastCol - FirstCol + 1; }

    // The tokens follow a range edit and the range moves to the formula's
    // cell (row, col) after it. A token that cannot follow: XlsErr 8 with
    // row + 1, col + 1 and its id, nothing changed.
    void ArrangeRangeEdit(int32_t row, int32_t col, const TRangeEdit& edit, const TArrangeScope& scope);
    void ArrangeInsertRange(int32_t row, int32_t col, const TXlsCellRange& range, int32_t rowCount,
                            int32_t colCount);
    void ArrangeDeleteRange(int32_t row, int32_t col, const TXlsCellRange& range, int32_t rowCount,
                            int32_t colCount);
    void ArrangeMoveRange(int32_t row, int32_t col, const TXlsCellRange& range, int32_t destRow, int32_t destCol);

    int32_t Id = RecordId;
    int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
    int32_t Options = 0;
    std::shared_ptr<TFunctionCache> Cache;
    std::unique_ptr<TParsedTokenList> Tokens;
};

class TFormulaRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x0006;
    enum : uint8_t { FlagHasSubtotal = 0x04, FlagHasAggregate = 0x08 };
    enum : int32_t { OptionShared = 0x0008 };

    // FORMULA body: row, column, XF, result (8), options (2), reserved (4),
    // token length (2), tokens, extra data. A body shorter than its fixed
    // part: XlsErr 14; unreadable tokens: XlsErr 8 with the cell.
    static TRecordPtr<TFormulaRecord> Create(TByteSpan body, const TFormulaReadContext& context);
    // From tokens (the other loaders); the record takes them over.
    static TRecordPtr<TFormulaRecord> CreateFromTokens(int32_t row, int32_t col,
                                                       std::unique_ptr<TParsedTokenList> tokens,
                                                       const TSingleFormulaValue& result, int32_t options,
                                                       std::shared_ptr<TFunctionCache> cache);

    // Deep copy: tokens, ARRAY and TABLE records are the copy's own.
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    bool NeedsArrangeOnCopy() const override { return true; }
    // A copy moved by the offsets: its relative references move as far.
    void ArrangeCopy(int32_t rowOffset, int32_t colOffset) override;
    // The tokens and the ARRAY record follow the edit; the record's cell is
    // (row, col) after it. A token that cannot follow: XlsErr 8 with row + 1,
    // col + 1 and the token's id, the formula unchanged.
    void ArrangeRangeEdit(int32_t row, int32_t col, const TRangeEdit& edit, const TArrangeScope& scope) override;
    int32_t LastRowReached(int32_t row, int32_t col) override;
    // Raises as ArrangeRangeEdit would for a token that cannot follow the
    // edit, and changes nothing: an edit checks every formula first.
    void CheckRangeEdit(int32_t row, int32_t col, const TRangeEdit& edit, const TArrangeScope& scope);
    int32_t RecordKind() const override { return RecordKindFormula; }
    TNumericValue GetNumericValue() const override;

    // The formula text (unless the settings ask for none), the stored result
    // and the span of the array or table. A formula that cannot be written as
    // text shows "=#N/A".
    TCellValue GetValue(const IFormulaCellList* cells, const IFormulaGlobals* globals,
                        const TFormulaDisplaySettings& settings) const;
    std::u16string GetFormulaText(const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                  const TFormulaDisplaySettings& settings) const;
    const TSingleFormulaValue& GetResult() const { return result_; }
    const TSingleFormulaValue* StoredResult() const override { return &result_; }
    // Its own tokens and those of its ARRAY record.
    bool UsesExternSheet(const TExternSheetTest& test) const override;
    // Its tokens or its ARRAY record's hold a reference this system cannot
    // read.
    bool HasUnreadableReference() const;
    void SetResult(const TSingleFormulaValue& value) { result_ = value; }
    bool TakeStoredResult(const TSingleFormulaValue& value) override
    {
        result_ = value;
        return true;
    }
    void SetResultText(std::u16string text) { result_ = TSingleFormulaValue::FromString(std::move(text)); }

    // A cell of a shared formula resolves its body here, the first time its
    // tokens are asked for.
    const TParsedTokenList& GetTokens() const { return OwnTokens(); }
    // A copy of the tokens whose shared ones belong to cache, so the copy may outlive this record.
    std::unique_ptr<TParsedTokenList> CloneTokens(TFunctionCache& cache) const { return OwnTokens().Clone(true, &cache); }
    // The formula assigns its value to a name (the "bx" attribute of Open
    // XML); kept and copied, never acted on.
    bool GetAssignToName() const { return assignToName_; }
    void SetAssignToName(bool value) { assignToName_ = value; }
    // The master cell of a formula that is a single tExp.
    bool GetSharedKey(int32_t& row, int32_t& col) const override;
    // A copy of the body resolved for this cell (row from baseRow, column
    // the record's own); clears the shared option.
    void SetSharedTokens(const TParsedTokenList& tokens, int32_t baseRow, int32_t gridKind);
    // The same, but the body is kept shared with the other cells of the range
    // and resolved only when the tokens are asked for: a file cannot make
    // every one of thousands of cells hold its own copy of a long body.
    void SetSharedBody(std::shared_ptr<const TParsedTokenList> body, int32_t baseRow, int32_t gridKind);
    bool GetHasSubtotal() const { return (flags_ & FlagHasSubtotal) != 0; }
    bool GetHasAggregate() const { return (flags_ & FlagHasAggregate) != 0; }

    int32_t Row = 0;
    int32_t Col = 0;
    int32_t Options = 0;
    std::unique_ptr<TArrayRecord> Array;
    std::unique_ptr<TTableRecord> Table;

private:
    // Made and freed records are changes of the formulas of cells.
    TFormulaRecord() { NoteCellFormulaChange(); }
    TFormulaRecord(const TFormulaRecord& other);
    ~TFormulaRecord() override { NoteCellFormulaChange(); }
    void SetFlag(uint8_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    // What the references of the tokens and of the ARRAY record reach, kept
    // from one range edit to the next while neither list changes.
    const TFormulaBounds& ReferenceBounds();
    // Whether the edit may change the tokens (or the ARRAY record's).
    bool MayFollow(const TRangeEdit& edit, const TArrangeScope& scope);
    void TokensChanged()
    {
        NoteCellFormulaChange();
        if (bounds_)
            bounds_->Stale = true;
    }

    // The tokens, resolved from a shared body first when they are still in it.
    TParsedTokenList& OwnTokens() const;
    // The body resolved for this cell, as a list of its own.
    std::unique_ptr<TParsedTokenList> ResolvedBody() const;
    // The tokens where only what resolving leaves alike is read: their count,
    // their kinds, functions and extern sheets.
    const TParsedTokenList& TokensAsStored() const { return tokens_ ? *tokens_ : *sharedBody_; }

    // Declared before the tokens: they point into it and go first.
    std::shared_ptr<TFunctionCache> cache_;
    // Exactly one of the two is set: the cell's own tokens, or the shared
    // body with the cell it resolves for.
    mutable std::unique_ptr<TParsedTokenList> tokens_;
    mutable std::shared_ptr<const TParsedTokenList> sharedBody_;
    int32_t sharedRow_ = 0, sharedCol_ = 0, sharedGrid_ = 0;
    uint8_t reserved_[4] = {};
    uint8_t flags_ = 0;
    bool assignToName_ = false;
    TSingleFormulaValue result_;
    struct TKeptBounds {
        TFormulaBounds Bounds;
        // The ARRAY tokens they were taken from: a list set since makes them stale.
        const TParsedTokenList* ArrayTokens = nullptr;
        bool Stale = true;
    };
    // Made on the first range edit; copies take their own on theirs.
    std::unique_ptr<TKeptBounds> bounds_;
};

// SHRFMLA bodies of one sheet by master cell.
class TSharedFormula {
public:
    // Body: range (6), reserved, use count, token length at 8, tokens from
    // 10, read with relative references.
    TSharedFormula(TByteSpan body, int32_t masterRow, int32_t masterCol, const TFormulaReadContext& context);
    int32_t MasterRow, MasterCol;
    int32_t FirstRow;
    std::shared_ptr<TFunctionCache> Cache;
    std::shared_ptr<const TParsedTokenList> Tokens;
};

class TShrFmlaRecordList {
public:
    const TSharedFormula* Find(int32_t row, int32_t col) const;
    // A master cell that has a body keeps it; answers the body stored.
    const TSharedFormula* Add(std::unique_ptr<TSharedFormula> formula);
    size_t Count() const { return items_.size(); }

private:
    static uint64_t Key(int32_t row, int32_t col)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
    }
    std::unordered_map<uint64_t, std::unique_ptr<TSharedFormula>> items_;
};

// The array formulas and data tables of a sheet's cells, as the text of a
// formula needs them.
class TFormulaCellListView final : public IFormulaCellList {
public:
    explicit TFormulaCellListView(const TCellList& cells) : cells_(cells) {}
    const TArrayRecord* FindArrayRecord(int32_t row, int32_t col) const override;
    const TTableRecord* GetTableRecord(int32_t row, int32_t col) const override;

private:
    const TCellList& cells_;
};

} // namespace zv
