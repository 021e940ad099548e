#pragma once
// Conditional formats as the loaders read them: per sheet, a list of
// conditional formats, each a set of cell ranges with its rules. A rule
// names its formatting by the index of a differential format of the
// workbook; colour scales, data bars and icon sets carry their thresholds.
// Formulas are kept as text (without "="), relative to the first cell of the
// format, the way the file shows them.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/ExcelColor.h"
#include "core/XlsCellRange.h"
#include "model/ChangeMark.h"
#include "model/ConditionalFormat.h"
#include "model/ExcelRange.h"
#include "model/FormulaHolderChanges.h"
#include "model/MergedCellIndex.h"

namespace zv {

class TLazyCellRectIndex;

class TDXFRecordList;

// A threshold: a cfvo of the Open XML form, a CFVO of the binary one.
struct TConditionalFormatValueObjectDXF {
    bool GreaterOrEqual = false;
    int32_t Kind = CfvoNum;
    std::u16string Formula;  // empty: none
    bool RefersToOtherSheets = false;
};

class TConditionalFormatValueListDXF {
public:
    void Add(TConditionalFormatValueObjectDXF value) { items_.push_back(std::move(value)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside the list: "Index out of bounds".
    const TConditionalFormatValueObjectDXF& GetItem(int32_t index) const;
    TConditionalFormatValueObjectDXF& GetItem(int32_t index);
    // This list's values are replaced by the other's, which is left empty.
    void MoveFrom(TConditionalFormatValueListDXF& other);

private:
    std::vector<TConditionalFormatValueObjectDXF> items_;
};

struct TConditionalFormatDefColorScaleDXF {
    TConditionalFormatValueListDXF Values;
    TConditionalFormatColorList Colors;  // the n-th colour goes with the n-th value
};

struct TConditionalFormatDefDataBarDXF {
    TConditionalFormatValueListDXF Values;  // minimum, then maximum
    TDataBarColors Colors;
    int32_t MaxLength = 90;
    int32_t MinLength = 10;
    bool ShowValue = true;
    bool Border = false;
    bool Gradient = true;
    int32_t Direction = 0;
    bool NegativeBarColorSameAsPositive = false;
    bool NegativeBorderColorSameAsPositive = true;
    int32_t AxisPosition = 0;
};

struct TConditionalFormatDefIconSetDXF {
    TConditionalFormatValueListDXF Values;  // one per icon boundary
    int32_t IconSet = 0;
    std::vector<TConditionalFormatCustomIconDef> CustomIcons;
    bool Reverse = false;
    bool ShowValue = true;
};

// "expression" 0 .. "aboveAverage" 17 (the cfRule type names); -1 unknown.
int32_t CfRuleKindFromName(std::u16string_view name);
// The name of a kind; "?" outside 0..17.
std::u16string_view CfRuleKindName(int32_t kind);

struct TConditionalFormatRuleDXF {
    bool RefersToOtherSheets = false;
    int32_t Kind = CfExpression;
    int32_t DxfIndex = -1;
    int32_t Priority = 0;
    bool StopIfTrue = false;
    std::optional<TConditionalFormatDefDataBarDXF> DataBar;
    std::optional<TConditionalFormatDefIconSetDXF> IconSet;
    std::optional<TConditionalFormatDefColorScaleDXF> ColorScale;
    std::u16string Formula1;  // empty: none
    std::u16string Formula2;
    int32_t Operator = 0;  // kind 1: 1 between .. 8 lessThanOrEqual
    bool Bottom = false;
    bool Percent = false;
    int32_t Rank = 0;
    int32_t TimePeriod = -1;
    bool BelowAverage = false;
    bool EqualAverage = false;
    int32_t StdDev = 0;
    // Links a main-part rule to its extension rule.
    std::u16string Id;

    // Every formula text the rule holds: its two formulas, then the
    // threshold formulas of its colour scale, data bar and icon set.
    template <class Fn>
    void ForEachFormula(Fn&& fn)
    {
        fn(Formula1);
        fn(Formula2);
        for (auto* values : {ColorScale ? &ColorScale->Values : nullptr, DataBar ? &DataBar->Values : nullptr,
                             IconSet ? &IconSet->Values : nullptr})
            for (int32_t v = 0; values && v < values->Count(); ++v)
                fn(values->GetItem(v).Formula);
    }
    template <class Fn>
    void ForEachFormula(Fn&& fn) const
    {
        const_cast<TConditionalFormatRuleDXF&>(*this).ForEachFormula(
            [&fn](const std::u16string& text) { fn(text); });
    }
};

// Whether a rule text may hold a cell reference: an A1 reference holds a
// row number, a reference to whole rows or columns a colon, a table's a
// bracket, a quoted sheet name a quote. Names and functions alone do not
// follow a range edit.
bool RuleTextMayNameCells(std::u16string_view text);

// One conditional format: its rules apply to its ranges (0-based).
class TConditionalFormatDXF {
public:
    TConditionalFormatDXF(bool pivot, std::vector<TXlsCellRange> ranges, std::vector<TConditionalFormatRuleDXF> rules);

    const std::vector<TXlsCellRange>& Ranges() const { return ranges_; }
    // The smallest range holding every range; the null range without ranges.
    const TXlsCellRange& Bounds() const { return bounds_; }
    void UpdateBounds();
    // The public form: the rules' classes by kind (XlsErr 33 for a kind
    // outside 0..17), 1-based ranges, the differential formats from the list.
    TConditionalFormat ToConditionalFormat(const TDXFRecordList* dxfs) const;
    // The stored form of a public one: ranges 0-based, each standard rule's
    // format found or added in the list. A missing rule or one of no known
    // class: XlsErr 33; an over-long number format: XlsErr 81.
    static std::unique_ptr<TConditionalFormatDXF> FromConditionalFormat(const TConditionalFormat& format,
                                                                        TDXFRecordList& dxfs);

    bool Pivot;
    std::vector<TConditionalFormatRuleDXF> Rules;

private:
    std::vector<TXlsCellRange> ranges_;
    TXlsCellRange bounds_;
};

// Moves whenever a list of conditional formats of any workbook may have
// gained or lost formats, or a list was made, copied or freed: what is kept
// of which sheets hold formats stays good while it stands still.
inline std::atomic<uint64_t> conditionalFormatListChangeCount{0};
// Moves with that count and whenever a format of a list is handed out for
// a change (its texts may change): what is kept of the texts stays good
// while it stands still.
inline std::atomic<uint64_t> conditionalFormulaTextChangeCount{0};
inline void NoteConditionalFormulaTextChange()
{
    conditionalFormulaTextChangeCount.fetch_add(1, std::memory_order_relaxed);
}
inline uint64_t ConditionalFormulaTextChanges()
{
    return conditionalFormulaTextChangeCount.load(std::memory_order_relaxed);
}
inline void NoteConditionalFormatListChange()
{
    conditionalFormatListChangeCount.fetch_add(1, std::memory_order_relaxed);
    NoteConditionalFormulaTextChange();
}
inline uint64_t ConditionalFormatListChanges()
{
    return conditionalFormatListChangeCount.load(std::memory_order_relaxed);
}

// A member that moves that count whenever its list is made, copied, moved,
// assigned or freed.
using TConditionalFormatListMark = TChangeMark<NoteConditionalFormatListChange>;

class TConditionalFormatDXFList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside the list: "Index out of bounds".
    const TConditionalFormatDXF& GetItem(int32_t index) const;
    // For changes of the format: moves the count of formula holder changes.
    TConditionalFormatDXF& GetItem(int32_t index);
    // Returns its index.
    int32_t Add(std::unique_ptr<TConditionalFormatDXF> format);
    int32_t AddFromRules(bool pivot, std::vector<TConditionalFormatRuleDXF> rules, std::vector<TXlsCellRange> ranges);
    // Outside the list: "Index out of bounds". Rule ids are forgotten.
    void Replace(int32_t index, std::unique_ptr<TConditionalFormatDXF> format);
    // Outside the list: "Index out of bounds". Rule ids are forgotten.
    void Delete(int32_t index);
    void Clear();
    // Enters the last format's rules that have an id; a later rule with the
    // same id (ignoring case) replaces an earlier one.
    void RegisterLastRuleIds();
    // Extension rules whose id names a main rule are merged into it. A data
    // bar whose id names none (its id or its partner's damaged) is merged
    // into a main data bar of the same ranges that has no extension yet, so
    // that the bar is not doubled; the ids of those are returned. The others
    // form a new conditional format.
    std::vector<std::u16string> MergeExtensionRules(bool pivot, std::vector<TConditionalFormatRuleDXF> rules,
                                                    std::vector<TXlsCellRange> ranges);
    void FreeRuleIds();
    std::unique_ptr<TConditionalFormatDXFList> Clone() const;
    // The positions of the formats with a range holding the cell (0-based),
    // ascending. A caller asking cell by cell is answered through an index
    // of the ranges, made again once the count of formula holder changes
    // moves (a format added, handed out for a change or gone moves it).
    std::vector<int32_t> FormatsAt(int32_t row, int32_t col) const;
    // The positions (ascending) of the formats that may have a range
    // meeting any of the areas (0-based); every position while some range
    // is reversed.
    std::vector<int32_t> FormatsMeeting(const std::vector<TExcelRange>& areas) const;
    // The positions (ascending) of the formats that may have a rule text
    // naming cells (RuleTextMayNameCells); no other text follows a range edit.
    std::vector<int32_t> FormatsWithCellTexts() const;

    // A format whose ranges alone change (its rules stay): as Replace, but
    // what is kept of the rule texts' reach stays good.
    void SetRanges(int32_t index, std::vector<TXlsCellRange> ranges);
    // The sheets, rows and columns (0-based, -1 for none) that the cell
    // references of every rule text of the list reach, kept by the range
    // edits that read them all: an edit that cannot reach them reads no
    // text. Forgotten whenever a format is added, replaced or handed out
    // for a change; a format gone leaves it good (it only grows wider).
    struct TRuleTextReach {
        int32_t FirstSheet = -1, LastSheet = -1, FirstRow = -1, LastRow = -1, FirstCol = -1, LastCol = -1;
        bool Unbounded = false;
    };
    const std::optional<TRuleTextReach>& RuleTextReach() const { return textReach_; }
    void KeepRuleTextReach(const TRuleTextReach& reach) const { textReach_ = reach; }

    bool Changed = true;

private:
    struct TRuleRef {
        int32_t Format;
        int32_t Rule;
    };
    // A deque: deleting the first format, one after another, moves nothing.
    std::deque<std::unique_ptr<TConditionalFormatDXF>> items_;
    std::unordered_map<std::u16string, TRuleRef> ruleIds_;  // keys upper-cased
    // Formats reach the list through Add, change through the mutable
    // GetItem, Replace and MergeExtensionRules and leave through Delete and
    // Clear: each moves the count, as the list's making and freeing do.
    TFormulaHolderMark holderMark_;
    TConditionalFormatListMark listMark_;
    // While ids are registered: the main rules an extension was merged into,
    // and (built at the first data bar naming no rule) the main data bars by
    // their ranges.
    std::unordered_set<int64_t> mergedRules_;
    std::optional<std::unordered_map<std::u16string, std::vector<TRuleRef>>> dataBarsByRanges_;
    mutable std::shared_ptr<TLazyCellRectIndex> cellIndex_;

    // The format at the position joins the index of ranges (when made) and
    // the list of formats with texts naming cells (when known).
    void File(int32_t position) const;
    void DropRangeIndex() const { rangeIndex_.reset(); }
    // The ranges of the formats by position; a format whose ranges were
    // replaced is filed again, its old ranges staying until the index is
    // made again. Dropped when positions move.
    mutable std::unique_ptr<TMergedCellIndex> rangeIndex_;
    mutable size_t rangesFiled_ = 0, rangesBuilt_ = 0;
    mutable bool reversedRange_ = false;
    // Positions (ascending) of the formats that may have texts naming cells.
    mutable std::vector<int32_t> cellTexts_;
    mutable bool cellTextsKnown_ = false;
    mutable std::optional<TRuleTextReach> textReach_;
};

// Merges an extension rule into the main rule when both are of one kind.
void MergeExtensionRule(TConditionalFormatRuleDXF& main, TConditionalFormatRuleDXF& ext);

} // namespace zv
