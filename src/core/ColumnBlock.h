#pragma once
// Small shared records: a run of columns with equal settings, and the file
// format levels.
#include <cstdint>

namespace zv {

enum class TExcelFileFormat : int32_t { v2003, v2007, v2010, v2013, v2016, v2019 };

struct TColumnBlock {
    int32_t FirstColumn = 0;  // 1-based
    int32_t LastColumn = 0;   // 1-based
    int32_t Width = 0;        // 1/256 of a character width
    int32_t Options = 0;      // the column record's option word
    int32_t FormatIndex = 0;  // XF

    static constexpr TColumnBlock Create(int32_t firstColumn, int32_t lastColumn, int32_t width, int32_t options,
                                         int32_t formatIndex)
    {
        return TColumnBlock{firstColumn, lastColumn, width, options, formatIndex};
    }
    void Clear() { *this = TColumnBlock(); }
    friend bool operator==(const TColumnBlock&, const TColumnBlock&) = default;
};

} // namespace zv
