/*
 * Maps a parameter kind to its name by using the enum value as an index into a fixed table.
 */
#include "core/ParameterNames.h"

namespace zv {

namespace {

// Must follow the order of TParameterKind exactly; the assertion below compares only the sizes, so
// two swapped names would still compile.
constexpr std::u16string_view kNames[] = {
    u"ActiveSheet", u"SheetFrom", u"SheetDest", u"SheetCount", u"CellMergedIndex", u"NamedRangeIndex",
    u"ImageIndex", u"ObjectIndex", u"CommentIndex", u"SourceSheet", u"HyperLinkIndex", u"OutlineLevel",
    u"IgnoreCase", u"AutoShapeIndex", u"ChartIndex", u"SeriesIndex", u"ConditionalFormatIndex",
    u"PercentOfUsedSheet", u"Level", u"PageScale", u"DataValidationIndex", u"FormatIndex",
    u"NumberOfThreads", u"Index", u"FirstSheetVisible", u"ScreenScaling", u"Position",
};

// Relies on Position staying the last enumerator.
static_assert(std::size(kNames) == static_cast<size_t>(TParameterKind::Position) + 1);

} // namespace

std::u16string_view GetParameterName(TParameterKind kind)
{
    const auto i = static_cast<int32_t>(kind);
    if (i < 0 || static_cast<size_t>(i) >= std::size(kNames))
        return {};
    return kNames[i];
}

} // namespace zv
