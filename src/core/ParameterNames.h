#pragma once
// Names of the parameters that range checks put into their messages, and a
// character test shared with the formula parser.
#include <cstdint>
#include <string_view>

namespace zv {

enum class TParameterKind : int32_t {
    ActiveSheet, SheetFrom, SheetDest, SheetCount, CellMergedIndex, NamedRangeIndex, ImageIndex,
    ObjectIndex, CommentIndex, SourceSheet, HyperLinkIndex, OutlineLevel, IgnoreCase, AutoShapeIndex,
    ChartIndex, SeriesIndex, ConditionalFormatIndex, PercentOfUsedSheet, Level, PageScale,
    DataValidationIndex, FormatIndex, NumberOfThreads, Index, FirstSheetVisible, ScreenScaling, Position,
};

// Empty for a kind outside the table.
std::u16string_view GetParameterName(TParameterKind kind);

// Character codes 0..13, which the formula parser takes as separators.
constexpr bool IsLowControlChar(char16_t c) { return c <= 13; }

} // namespace zv
