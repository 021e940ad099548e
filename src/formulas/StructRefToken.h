#pragma once
// Structured references (Table1[[#Headers],[Sales]:[Cost]]) and the table
// model they consult. A reference read while a workbook loads may name a
// table that is read later: it waits, with its bracket text, in a pending
// list that the loader resolves once every table is known.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/XlsCellRange.h"
#include "formulas/ParsedTokens.h"

namespace zv {

struct TTableColumnDefinition {
    std::u16string Name;
    int32_t Id = 0;
    friend bool operator==(const TTableColumnDefinition&, const TTableColumnDefinition&) = default;
};

struct TTableStyle {
    std::u16string Name;
    bool ShowFirstColumn = false, ShowLastColumn = false, ShowRowStripes = false, ShowColumnStripes = false;
    friend bool operator==(const TTableStyle&, const TTableStyle&) = default;
};

// The text a cell shows, as the spreadsheet application displays it: table
// columns are named by their header cells.
class ITableCellText {
public:
    virtual ~ITableCellText() = default;
    // sheet, row and column 1-based. false when the text cannot be had.
    virtual bool GetTableCellText(int32_t sheet, int32_t row, int32_t col, std::u16string& text) const = 0;
};

class TTableDefinition {
public:
    void AddColumn(TTableColumnDefinition column);
    void ClearColumns();
    int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    // Outside the columns: ZvErr 5.
    const TTableColumnDefinition& GetColumn(int32_t position) const;
    // An unknown id gives an empty name and id -1. With the cells of the
    // table's sheet (1-based) and a header row, the name is the text its
    // header cell shows (the header may have been edited after the file
    // stored the name); an empty header cell leaves the stored name.
    TTableColumnDefinition GetColumnById(int32_t id, const ITableCellText* cells = nullptr,
                                         int32_t sheetIndex = -1) const;
    // Range's first column + the column's position; -1 for an unknown id.
    int32_t GetColumnSheetColumn(int32_t id) const;
    // Case ignored, against the names GetColumnById gives; no match gives
    // an empty name and id -1.
    TTableColumnDefinition FindColumnByName(std::u16string_view name, const ITableCellText* cells = nullptr,
                                            int32_t sheetIndex = -1) const;

    std::u16string Name;
    TXlsCellRange Range;  // 1-based, the header row first
    std::u16string Comment;
    TTableStyle Style;
    bool HasHeaderRow = true, HasTotalsRow = false, HasAutoFilter = false;

    friend bool operator==(const TTableDefinition& a, const TTableDefinition& b);

private:
    std::u16string ColumnName(int32_t position, const ITableCellText* cells, int32_t sheetIndex) const;

    std::vector<TTableColumnDefinition> columns_;
    std::unordered_map<int32_t, int32_t> positions_;
};

namespace structref {
constexpr uint8_t All = 0x01, Headers = 0x02, Data = 0x04, Totals = 0x08, ThisRow = 0x10;
}

struct TStructRefArgs {
    int32_t FirstColumnId = 0;
    int32_t LastColumnId = 0;
    uint8_t Items = 0;
    std::u16string FirstColumnName;
    std::u16string LastColumnName;
    bool SpaceAfterComma = false;
    bool SpacesInside = false;
};

// Tables of a workbook by name, for the parser and the text form.
class ITableLookup {
public:
    virtual ~ITableLookup() = default;
    virtual const TTableDefinition* GetTable(std::u16string_view name) const = 0;
    // The table that covers a cell (sheet 1-based, cell 0-based), or empty.
    virtual std::u16string GetTableNameAtCell(int32_t sheetIndex, int32_t row, int32_t col) const = 0;
    // The sheet (1-based) a table is on, or -1.
    virtual int32_t GetTableSheetIndex(std::u16string_view /*name*/) const { return -1; }
    // A table named through this extern sheet is one of this workbook's
    // (no prefix, "[0]!" or a sheet of its own).
    virtual bool IsOwnBookExternSheet(int32_t externSheet) const { return externSheet < 0; }
};

class TStructRefToken final : public TBaseParsedToken {
public:
    // Outside file-load mode the text is read at once: an unknown table of
    // the own book raises ZvErr 15 (position and formula in the message);
    // with cells, columns are found by their header cells.
    TStructRefToken(const ITableLookup* tables, bool fileLoad, int32_t position, std::u16string_view formula,
                    std::u16string_view bracketText, std::u16string tableName, int32_t externSheet,
                    const ITableCellText* cells = nullptr);
    TStructRefToken(int32_t externSheet, std::u16string tableName, TStructRefArgs args)
        : ExternSheet(externSheet), TableName(std::move(tableName)), Args(std::move(args)) {}

    int32_t GetId() const override { return 28; }
    int32_t GetBaseId() const override { return -1; }
    int32_t GetRawId() const override { return -1; }
    int32_t GetExternSheet() const override { return ExternSheet; }
    TTokenPtr Clone() const override
    {
        auto copy = MakeToken<TStructRefToken>(ExternSheet, TableName, Args);
        copy->ImplicitTable = ImplicitTable;
        return copy;
    }
    void RenameTable(std::u16string_view oldName, std::u16string_view newName) override;
    bool SameToken(const TBaseParsedToken* other) const override;

    // Completes a token read in file-load mode.
    void ResolvePending(const ITableLookup* tables, std::u16string_view bracketText, int32_t sheetIndex,
                        int32_t row, int32_t col);
    // The short form writes "@" where the full form writes "#This Row".
    // With cells, columns are named by their header cells.
    std::u16string GetText(bool fullForm, const ITableLookup* tables, const ITableCellText* cells = nullptr) const;
    // Errors name the reference text; ZvErr 14, 18 or 198. With cells, the
    // names are those of the header cells on the table's sheet (1-based).
    void ParseArguments(std::u16string_view bracketText, const TTableDefinition* table,
                        const ITableCellText* cells = nullptr, int32_t sheetIndex = -1);

    int32_t ExternSheet;
    std::u16string TableName;
    TStructRefArgs Args;
    // Written without the table's name ([@Col] inside the table): the name
    // comes from the cell, and the text leaves it out as the file did.
    bool ImplicitTable = false;
};

struct TPendingStructRef {
    TStructRefToken* Token;  // not owned
    std::u16string BracketText;
    int32_t SheetIndex, Row, Col;
};

using TPendingStructRefList = std::vector<TPendingStructRef>;

// Resolves every entry in order (the tables of the workbook are all known).
void ResolvePendingStructRefs(const TPendingStructRefList& list, const ITableLookup* tables);

} // namespace zv
