#pragma once
// The look conditional formats give the cells of the active sheet: the rules
// are evaluated over the values the ranges store (colour scales, data bars,
// icon sets, top/bottom N, averages, duplicates, time periods and the rules
// that read only the cell); rules with formulas are left out, as nothing here
// calculates. One evaluator reads each format's range once, so a caller that
// asks for many cells keeps one.
#include "core/CellValue.h"
#include "core/ZvFormat.h"
#include "model/ConditionalFormat.h"
#include "platform/DateTime.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zv {

class TConditionalFormatDXFList;
class TXlsFile;

// The data bar and icon of the rules that apply to a cell.
struct TDrawingConditionalFormat {
    TDataBarDrawInfo DataBar;
    TIconDrawInfo Icon;

    static TDrawingConditionalFormat Create(const TDataBarDrawInfo& dataBar, const TIconDrawInfo& icon)
    {
        return {dataBar, icon};
    }
};

class TConditionalFormatEvaluator {
public:
    // today: the date time-period rules count from.
    TConditionalFormatEvaluator(const TXlsFile& file, TDateTime today);
    ~TConditionalFormatEvaluator();
    TConditionalFormatEvaluator(const TConditionalFormatEvaluator&) = delete;
    TConditionalFormatEvaluator& operator=(const TConditionalFormatEvaluator&) = delete;

    // Lays over format what the rules holding at the cell (1-based) give, the
    // first priority winning; drawing (when given) receives the data bar and
    // icon, and whether any rule drew one.
    bool Apply(int32_t row, int32_t col, TZvFormat& format, TDrawingConditionalFormat* drawing);

    // The numbers of a format's ranges and the counts of their values.
    struct TRangeValues;

private:
    struct TCandidate {
        const TConditionalFormatRule* Rule;
        size_t Format;
    };
    // The format at the position of the sheet's list, read when first needed.
    const TConditionalFormat& FormatAt(size_t format);
    const TRangeValues& ValuesOf(size_t format);
    std::optional<bool> Holds(const TCandidate& candidate, const TCellValue& value);
    bool LayValuesRule(const TCandidate& candidate, const TCellValue& value, TZvFormat& format,
                       TDrawingConditionalFormat& drawing, bool& barDrawn, bool& iconDrawn);

    const TXlsFile& file_;
    TDateTime today_;
    // The sheet's formats: only those holding a cell asked for are read, so
    // that a caller asking for one cell does not copy every format.
    const TConditionalFormatDXFList* list_ = nullptr;
    int32_t count_ = 0;
    std::unordered_map<size_t, TConditionalFormat> formats_;
    std::unordered_map<size_t, std::unique_ptr<TRangeValues>> values_;  // by format, read on first need
};

} // namespace zv
