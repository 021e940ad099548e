#pragma once
// Tables (list objects) of Open XML sheets: the range, columns with their
// formulas and formats, autofilter and style of each table; the tables of a
// sheet; and the workbook's index of tables by name, which keeps the names
// unique ignoring case and through which formulas find a table.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Guid.h"
#include "core/XlsCellRange.h"
#include "model/ExcelRange.h"
#include "model/FormulaHolderChanges.h"
#include "model/TableNameFamilies.h"

namespace zv {

class TLazyCellRectIndex;
class TMergedCellIndex;

class TParsedTokenList;

// A calculated-column or totals-row formula. The text is as the file wrote
// it; the tokens are nil when the parser refused the text. Made once; a
// text rewritten in place goes through the table's TakeColumns.
struct TXlsxTableFormula {
    std::u16string Text;
    std::shared_ptr<TParsedTokenList> Tokens;
    bool Array = false;
    TFormulaHolderMark HolderMark;
};

// Numbers of totalsRowFunction.
enum class TTotalsRowFunction : int32_t {
    None = 0, Sum, Min, Max, Average, Count, CountNums, StdDev, Var, Custom
};

struct TTableColumnXmlProp {
    bool Denormalized = false;
    std::vector<std::u16string> KeptXml;
    int32_t MapId = 0;
    std::u16string XmlDataType;
    std::u16string XPath;
};

struct TXlsxTableColumn {
    std::u16string DataCellStyle;
    int32_t DataDxfId = -1;
    std::u16string HeaderRowCellStyle;
    int32_t HeaderRowDxfId = -1;
    int32_t Id = 0;
    std::u16string Name;
    int32_t QueryTableFieldId = -1;
    std::u16string TotalsRowCellStyle;
    int32_t TotalsRowDxfId = -1;
    TTotalsRowFunction TotalsRowFunction = TTotalsRowFunction::None;
    std::u16string TotalsRowLabel;
    std::u16string UniqueName;
    std::unique_ptr<TXlsxTableFormula> TotalsRowFormula;
    std::unique_ptr<TXlsxTableFormula> CalculatedColumnFormula;
    std::vector<std::u16string> KeptXml;
    std::unique_ptr<TTableColumnXmlProp> XmlColumnPr;
};

struct TTableStyleInfo {
    std::u16string Name;
    bool ShowColumnStripes = false, ShowFirstColumn = false, ShowLastColumn = false, ShowRowStripes = false;
};

struct TXlsxAutoFilter {
    TXlsCellRange Range;  // 0-based
    std::vector<std::u16string> KeptXml;
};

enum class TTableType : int32_t { Worksheet = 0, Xml = 1, QueryTable = 2 };

class TXlsxTable final : public TExcelRange {
public:
    void SetRange(const TXlsCellRange& range);
    TXlsCellRange GetRange() const;
    void AddColumn(std::unique_ptr<TXlsxTableColumn> column)
    {
        NoteFormulaHolderChange();
        columns_.push_back(std::move(column));
    }
    int32_t ColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    const TXlsxTableColumn& Column(int32_t index) const { return *columns_.at(static_cast<size_t>(index)); }
    // The columns leave the table, for it to take them again in a new order.
    // Their formulas may change meanwhile: the count of formula holder
    // changes moves.
    std::vector<std::unique_ptr<TXlsxTableColumn>> TakeColumns()
    {
        NoteFormulaHolderChange();
        return std::exchange(columns_, {});
    }

    bool IsHeaderRow(int32_t row) const { return row < int64_t{FirstRow} + HeaderRowCount; }
    bool IsTotalsRow(int32_t row) const { return TotalsRowShown && row > int64_t{LastRow} - TotalsRowCount; }
    int32_t TotalsRowsInUse() const { return TotalsRowShown ? TotalsRowCount : 0; }

    std::u16string Comment;
    int32_t Id = -1;
    std::u16string DisplayName;
    std::u16string Name;
    std::u16string SourceName;
    TTableType TableType = TTableType::Worksheet;
    int32_t HeaderRowCount = 1;
    bool InsertRow = false, InsertRowShift = false;
    int32_t TotalsRowCount = 0;
    bool TotalsRowShown = true, Published = false;
    int32_t HeaderRowDxfId = -1, DataDxfId = -1, TotalsRowDxfId = -1;
    int32_t HeaderRowBorderDxfId = -1, TableBorderDxfId = -1, TotalsRowBorderDxfId = -1;
    std::u16string HeaderRowCellStyle, DataCellStyle, TotalsRowCellStyle;
    int32_t ConnectionId = -1;
    std::vector<std::u16string> KeptXml;
    std::unique_ptr<TTableStyleInfo> StyleInfo;
    std::unique_ptr<TXlsxAutoFilter> AutoFilter;
    // The query-table part of a table of type queryTable, as XML text.
    std::u16string QueryTableXml;
    TGuid SheetGuid{};

private:
    std::vector<std::unique_ptr<TXlsxTableColumn>> columns_;
};

// The tables of one sheet, in reading order; owns them.
class TXlsxTableList {
public:
    int32_t Add(std::unique_ptr<TXlsxTable> table);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    const TXlsxTable& GetItem(int32_t index) const;
    // The table to change in place: its formulas may change, so the count
    // of formula holder changes moves.
    TXlsxTable& EditItem(int32_t index);
    // The first table that holds the cell (0-based), or nil. A caller
    // asking cell by cell is answered through an index of the tables'
    // places, made again after the count of formula holder changes moves (a
    // table added, removed or edited moves it).
    const TXlsxTable* FindAtCell(int32_t row, int32_t col) const;
    // The table leaves the list and is freed; false when the list has it not.
    bool Remove(const TXlsxTable& table);
    std::u16string GetTableNameAtCell(int32_t row, int32_t col) const;
    // The positions, ascending, of the tables meeting any of the areas
    // (0-based): an edit reaching a few of many tables looks at those. The
    // index of places behind it is made again after a table anywhere is
    // placed, added or removed; for the editing thread only.
    std::vector<int32_t> Meeting(const std::vector<TExcelRange>& areas) const;

private:
    const TXlsxTable* WalkAtCell(int32_t row, int32_t col) const;

    std::vector<std::unique_ptr<TXlsxTable>> items_;
    TFormulaHolderMark holderMark_;
    mutable std::shared_ptr<TLazyCellRectIndex> cellIndex_;
    mutable std::shared_ptr<TMergedCellIndex> placeIndex_;
    mutable uint64_t placeStamp_ = 0;
    mutable size_t placeCount_ = 0;
};

// Every table of the workbook by display name; refers to the tables the
// sheets own.
class TXlsxTableCache {
public:
    // Reports a name as taken outside the cache (defined names, when a sheet
    // is copied); loading passes none.
    using TNameChecker = bool (*)(void* context, std::u16string_view name);

    // Makes the table's display name unique, sets its name to it and files it.
    void Add(TXlsxTable& table, TNameChecker checker = nullptr, void* context = nullptr);
    bool TryGetTable(std::u16string_view name, const TXlsxTable*& table) const;
    // The table of that name to change in place, or nil; the count of
    // formula holder changes moves.
    TXlsxTable* EditTable(std::u16string_view name);
    // The tables of a sheet that goes: the cache names only tables that exist.
    void RemoveTables(const TXlsxTableList& tables);
    void Remove(const TXlsxTable& table);
    bool Contains(std::u16string_view name) const { return items_.find(name) != items_.end(); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // An unknown name: ZvErr 16.
    TGuid GetTableSheetGuid(std::u16string_view name) const;
    int32_t NextTableId() { return ++maxId_; }
    int32_t MaxTableId() const { return maxId_; }
    // A name no table of the cache holds (nor the checker reports), built
    // from the name and the next number of its family.
    std::u16string MakeUniqueName(std::u16string_view name, TNameChecker checker = nullptr,
                                  void* context = nullptr) const;
    // The text without its trailing decimal digits, and their value (1 when
    // there are none; an empty text gives 0). A digit run past 64 bits: ZvErr 5.
    static std::pair<std::u16string, int64_t> SplitTrailingNumber(std::u16string_view text);

private:
    // Names in order ignoring case: a table filed costs a step of a tree,
    // where a sorted array moved every name after it.
    struct TNameLess {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const;
    };
    using TItems = std::map<std::u16string, TXlsxTable*, TNameLess>;
    std::u16string NextInFamily(std::u16string_view candidate, TItems::const_iterator found, TNameChecker checker,
                                void* context) const;
    TItems::iterator Forget(TItems::iterator entry);
    TItems items_;
    TTableNameFamilies families_;
    int32_t maxId_ = 0;
};

} // namespace zv
