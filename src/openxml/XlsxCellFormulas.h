#pragma once
// The formulas of one sheetData element: the f child of a cell read through
// the formula text parser, shared formulas parsed once at their first cell
// and moved to each follower, array formulas and data tables spread over
// their range as cells that point to the top-left one.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/XlsCellRange.h"
#include "model/RecordList.h"

namespace zv {

class TCellList;
class TFormulaBook;
class TFormulaRecord;
class TOpenXmlReader;
class TParsedTokenList;
class TXlsxTableReferences;
enum class TZvFormulaErrorValue : uint8_t;

// The error value a cell's v text names exactly; false for any other text.
bool TryXlsxErrorValue(std::u16string_view text, TZvFormulaErrorValue& value);
// A cell's value (or, formulaResult, a formula's cached result) at (row,
// col) that is no value of its t ('b', 'd', 'e', 0 for a number): kept as
// text, and reported through the error event.
void ReportXlsxValueKeptAsText(int32_t type, std::u16string_view value, int32_t row, int32_t col,
                               bool formulaResult, const std::u16string& fileName);

class TXlsxSheetFormulas {
public:
    // sheetIndex: 1-based position of the sheet among the workbook's sheets.
    // expandedCells counts the follower cells made for the whole workbook.
    TXlsxSheetFormulas(TFormulaBook& book, int32_t sheetIndex, bool macroSheet, int64_t& expandedCells);
    ~TXlsxSheetFormulas();
    TXlsxSheetFormulas(const TXlsxSheetFormulas&) = delete;
    TXlsxSheetFormulas& operator=(const TXlsxSheetFormulas&) = delete;

    // Reads the f element the reader stands on (the reader ends after it).
    // Nil when the element gives no formula (an empty text, or a text the
    // parser refuses, which is reported): the cell keeps its value. A bad
    // ref raises ZvErr 26, a ref naming a sheet XlsErr 4.
    TRecordPtr<TFormulaRecord> ReadFormula(TOpenXmlReader& reader, int32_t row, int32_t col);
    // The workbook's file name, for the reports.
    void SetFileName(std::u16string fileName) { fileName_ = std::move(fileName); }
    // Where formulas with structured references wait for the tables.
    void SetTableReferences(TXlsxTableReferences* references) { tableReferences_ = references; }

    // The cached result of the formula at (row, col) from the cell's v
    // text and its t ('b', 'd', 'e', 0 for a number; 's', 'S' for str and
    // 'i' for inlineStr are texts). Without v the result stays empty. A
    // text that is no value of its kind is kept as the result's text, and
    // reported.
    void SetResult(TFormulaRecord& record, std::u16string_view value, bool hasValue, int32_t type, bool dates1904,
                   int32_t row, int32_t col) const;

    // After the cell of the last ReadFormula is placed: the other cells of
    // its array or data table get formula records that point to it.
    void ExpandLast(TCellList& cells, int32_t row, int32_t col, int32_t xf);
    // Whether ExpandLast has a range to spread (it asks the list for the
    // formula's cell).
    bool SpansLast() const { return hasSpan_; }
    // Whether TakeValueOverFollower may find a follower (it asks the list).
    bool MayHoldFollowers() const { return expandedAny_ || !virtualEnds_.empty(); }

    // Whether a value cell at (row, col) lands on a follower made by the
    // expansion: it then keeps that formula and takes the value as its
    // result and its own format. Cheap when no range was expanded.
    bool TakeValueOverFollower(TCellList& cells, int32_t row, int32_t col, int32_t xf, std::u16string_view value,
                               int32_t type, bool dates1904);

private:
    struct TShared {
        std::shared_ptr<const TParsedTokenList> Tokens;  // relative to the first cell; followers share it
        std::vector<std::u16string> Brackets;  // of its structured references
    };
    TRecordPtr<TFormulaRecord> ReadDataTable(TOpenXmlReader& reader, int32_t row, int32_t col);
    std::unique_ptr<TParsedTokenList> Parse(std::u16string_view text, int32_t row, int32_t col, bool shared);

    TFormulaBook& book_;
    TXlsxTableReferences* tableReferences_ = nullptr;
    // The bracket texts of the structured references of the last parse.
    std::vector<std::u16string> lastBrackets_;
    void WaitForTables(int32_t row, int32_t col, const std::vector<std::u16string>& brackets);
    void ReportUnparsed(int32_t row, int32_t col, const std::u16string& text) const;
    std::u16string fileName_;
    int32_t sheetIndex_;
    bool macroSheet_;
    std::unordered_map<int32_t, TShared> shared_;
    // Range of the array or data table the last formula spans, 0-based.
    bool hasSpan_ = false;
    TXlsCellRange span_;
    // Follower cells made so far; bounded so that a small file cannot ask
    // for millions of cells through one ref.
    int64_t& expandedCells_;
    bool expandedAny_ = false;

    // Virtual mode: the ranges whose first cell went to the events; a value
    // cell inside one arrives as a formula cell with the value as result.
    struct TVirtualRange {
        TXlsCellRange Range;
        std::unique_ptr<TParsedTokenList> Tokens;
        int32_t Options = 0;
        bool AssignToName = false;
    };
    bool TakeValueIntoVirtualRange(TCellList& cells, int32_t row, int32_t col, int32_t xf, std::u16string_view value,
                                   int32_t type, bool dates1904);
    // Drops the ranges that end above the row (rows come in order).
    void CloseVirtualRanges(int32_t row);
    // Every range stays open until a row past it; the follower budget
    // bounds their count. Each column lists the ranges over it, in the
    // order they came; a closed range keeps its place without its tokens.
    std::vector<TVirtualRange> virtualRanges_;
    std::unordered_map<int32_t, std::vector<uint32_t>> virtualByColumn_;
    // The open ranges by last row, the nearest first.
    std::vector<std::pair<int32_t, uint32_t>> virtualEnds_;
};

} // namespace zv
