/*
 * Keeps a sheet's column settings in three run lists, for column formats, autofit and
 * keep-together levels, and answers queries on them. Range changes go through ApplyToRange with
 * two callbacks: one edits a run that is there, the other returns a run for a gap, or nullopt to
 * leave it a gap. A gap stands for the default width and XF 0, so a run made without a width of
 * its own takes GetDefColWidth. Inserting, deleting, copying and moving treat the three lists
 * alike; otherwise the settings of one column would drift apart. An index of MaxColumn() + 1 marks
 * a run that goes to the end of the sheet.
 */
#include "model/ColInfoList.h"

#include <algorithm>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "core/ExcelMetrics.h"

namespace zv {

TColInfo TColInfo::Create(int32_t first, int32_t last, int32_t width, int32_t xf, int32_t options, bool autoWidth)
{
    // The bit is only ever added: options 0x0001 become 0x0003 with autoWidth false, while 0x0003
    // stay 0x0003 with autoWidth true.
    return TColInfo{first, last, width, xf, autoWidth ? options : options | OptCustomWidth};
}

TColInfoList::TColInfoList(const TWorkbookGlobals* globals, bool isWorksheet)
    : Globals(globals), IsWorksheet(isWorksheet), columns_(MaxColumn() + 1), autofit_(MaxColumn() + 1),
      keepTogether_(MaxColumn() + 1)
{
}

void TColInfoList::Clear()
{
    columns_.Clear();
    autofit_.Clear();
    keepTogether_.Clear();
    // -1 gives the same default as the initial 8: GetDefColWidth and UsesStandardWidth both treat
    // a negative count like 8 characters.
    DefColChars = -1;
    StandardWidth = -1;
}

// Globals, IsWorksheet and IsDialog stay those of this list. XF numbers are taken unconverted, so
// they must mean the same in both lists; CopyColumnsFrom can convert them.
void TColInfoList::CopyFrom(const TColInfoList& other, TSheetInfo* /*info*/)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    DefColChars = other.DefColChars;
    StandardWidth = other.StandardWidth;
    columns_.CopyFrom(other.columns_);
    autofit_.CopyFrom(other.autofit_);
    keepTogether_.CopyFrom(other.keepTogether_);
}

void TColInfoList::AddColInfoRecord(int32_t firstCol, int32_t lastCol, int32_t width, int32_t xf, int32_t options)
{
    // 255 is the last column of a BIFF8 sheet: such a run goes to the end of
    // whatever sheet this is.
    const int64_t last = lastCol > 254 ? int64_t{MaxColumn()} + 1 : lastCol;
    if (firstCol < 0 || last > int64_t{MaxColumn()} + 1 || last < firstCol)
        return;
    // Create runs with its default automatic width, so the custom-width bit is whatever the
    // record's options carry. A record for 3..255 is stored as 3..MaxColumn() + 1.
    AddRun(TColInfo::Create(firstCol, static_cast<int32_t>(last), width, xf, options));
}

int32_t TColInfoList::GetColXF(int32_t col) const
{
    const TColInfo* run = FindColumn(col);
    return run ? run->XF : 0;
}

// Tells a column whose run has XF 0 from a column without a run, which the other overload answers
// alike with 0.
bool TColInfoList::GetColXF(int32_t col, int32_t& xf) const
{
    const TColInfo* run = FindColumn(col);
    if (run)
        xf = run->XF;
    return run != nullptr;
}

int32_t TColInfoList::GetColOptions(int32_t col) const
{
    const TColInfo* run = FindColumn(col);
    return run ? run->Options : 0;
}

// --- Default width -----------------------------------------------------------

bool TColInfoList::UsesStandardWidth() const
{
    // STANDARDWIDTH counts only while the character count is unset or 8; with DefColChars at 10
    // the width comes from the 10 characters, even if StandardWidth is set.
    return IsWorksheet && StandardWidth >= 0 && (DefColChars < 0 || DefColChars == 8);
}

int32_t TColInfoList::GetDefColWidth() const
{
    // One character, whatever the other two defaults hold.
    if (IsDialog)
        return 256;
    if (UsesStandardWidth())
        return StandardWidth;
    return ExcelMetrics::ColWidthFromChars(DefColChars < 0 ? 8 : DefColChars);
}

// Only a worksheet can hold the exact width. Other sheets store it as a character count and leave
// their runs alone.
void TColInfoList::SetDefColWidth(int32_t width)
{
    if (!IsWorksheet) {
        StandardWidth = -1;
        DefColChars = ExcelMetrics::CharsFromColWidth(width);
        return;
    }
    // Must be read before DefColChars becomes 8: with DefColChars 10 and StandardWidth 2560 the
    // answer is false now, but would be true after the next line.
    const bool standard = UsesStandardWidth();
    DefColChars = 8;
    // Automatic runs follow the default when it was the standard width;
    // otherwise they keep their present width, now as a set one.
    columns_.ChangeAll([&](TColInfo& run) {
        // A width that was set does not depend on the default.
        if (run.Options & TColInfo::OptCustomWidth)
            return;
        if (standard)
            run.Width = width;
        else
            run.Options |= TColInfo::OptCustomWidth;
    });
    StandardWidth = width;
}

// --- Changes over a range of columns -------------------------------------------
//
// | change              | an existing run                     | a gap                             |
// | SetColWidth         | width, custom-width bit             | a run unless width is the default |
// | SetColHidden(true)  | hidden bit (+ custom at default w.) | hidden run of the default width   |
// | SetColHidden(false) | hidden bit off; width 0 -> default  | nothing                           |
// | SetColOutlineLevel  | bits 8-10                           | a run for a level above 0         |
// | SetColOptions       | the options                         | a run for options other than 0    |
// | SetColFormat        | the XF (0 for a negative one)       | a run for an XF of 0 or more      |

void TColInfoList::SetColWidth(int32_t first, int32_t last, int32_t width)
{
    // Taken once before the change. A gap given exactly this width stays a gap and so goes on
    // following the default, whereas an existing run gets the custom-width bit even at this width.
    const int32_t def = GetDefColWidth();
    ApplyToRange(
        first, last,
        [&](TColInfo& run) {
            run.Width = width;
            run.Options |= TColInfo::OptCustomWidth;
        },
        [&](int32_t f, int32_t l) -> std::optional<TColInfo> {
            if (width == def)
                return std::nullopt;
            return TColInfo{f, l, width, 0, TColInfo::OptCustomWidth};
        });
}

void TColInfoList::SetColHidden(int32_t first, int32_t last, bool hidden)
{
    const int32_t def = GetDefColWidth();
    if (hidden) {
        ApplyToRange(
            first, last,
            [&](TColInfo& run) {
                run.Options |= TColInfo::OptHidden;
                // With the custom-width bit, SetDefColWidth leaves the width of the hidden run as
                // it is.
                if (run.Width == def)
                    run.Options |= TColInfo::OptCustomWidth;
            },
            [&](int32_t f, int32_t l) -> std::optional<TColInfo> {
                return TColInfo{f, l, def, 0, TColInfo::OptHidden | TColInfo::OptCustomWidth};
            });
        return;
    }
    ApplyToRange(
        first, last,
        [&](TColInfo& run) {
            run.Options &= ~TColInfo::OptHidden;
            // A column hidden by a width of 0 would still not show with the hidden bit off. A run
            // with width 0 and options 0x0003 ends with the default width and options 0.
            if (run.Width == 0) {
                run.Width = def;
                run.Options &= ~TColInfo::OptCustomWidth;
            }
        },
        [](int32_t, int32_t) -> std::optional<TColInfo> { return std::nullopt; });
}

void TColInfoList::SetColOutlineLevel(int32_t first, int32_t last, int32_t level)
{
    const int32_t def = GetDefColWidth();
    // The level fills bits 8-10, so level 3 gives 0x0300. The change callback clears
    // OptOutlineMask first, as bits of the old level would otherwise mix with the new: 0x0100 |
    // 0x0200 reads as level 3.
    const int32_t bits = (level & 7) << 8;
    ApplyToRange(
        first, last, [&](TColInfo& run) { run.Options = (run.Options & ~TColInfo::OptOutlineMask) | bits; },
        [&](int32_t f, int32_t l) -> std::optional<TColInfo> {
            if (level <= 0)
                return std::nullopt;
            return TColInfo{f, l, def, 0, bits};
        });
}

void TColInfoList::SetColOptions(int32_t col, int32_t options)
{
    const int32_t def = GetDefColWidth();
    // Replaces the whole word, so hidden, custom-width and outline bits that are not in options
    // are lost; the run's Width and XF stay.
    ApplyToRange(
        col, col, [&](TColInfo& run) { run.Options = options; },
        [&](int32_t f, int32_t l) -> std::optional<TColInfo> {
            if (options == 0)
                return std::nullopt;
            return TColInfo{f, l, def, 0, options};
        });
}

void TColInfoList::SetColFormat(int32_t first, int32_t last, int32_t xf)
{
    const int32_t def = GetDefColWidth();
    // A negative xf resets existing runs to 0 and makes no new ones. An xf of 0 does make a run in
    // a gap, after which HasColInfo is true for its columns.
    ApplyToRange(
        first, last, [&](TColInfo& run) { run.XF = std::max(xf, 0); },
        [&](int32_t f, int32_t l) -> std::optional<TColInfo> {
            if (xf < 0)
                return std::nullopt;
            return TColInfo{f, l, def, xf, 0};
        });
}

// --- Keep together and autofit ---------------------------------------------------

void TColInfoList::KeepColsTogether(int32_t first, int32_t last, int32_t level, bool replace)
{
    if (replace) {
        keepTogether_.AddItem(TKeepTogetherInfo{first, last, level});
        return;
    }
    // Levels only rise here: level 2 over runs of level 1 and 3 leaves 2 and 3. Lowering a level
    // needs replace.
    keepTogether_.ApplyToRange(
        first, last, [&](TKeepTogetherInfo& run) { run.Level = std::max(run.Level, level); },
        [&](int32_t f, int32_t l) -> std::optional<TKeepTogetherInfo> {
            if (level <= 0)
                return std::nullopt;
            return TKeepTogetherInfo{f, l, level};
        });
}

int32_t TColInfoList::GetKeepTogetherLevel(int32_t col) const
{
    const TKeepTogetherInfo* run = keepTogether_.FindItem(col);
    return run ? run->Level : 0;
}

bool TColInfoList::HasKeepTogether() const
{
    // Looks at the levels and not at the number of runs, because a replacing call can store a run
    // of level 0.
    return std::any_of(keepTogether_.begin(), keepTogether_.end(), [](const TKeepTogetherInfo& r) { return r.Level > 0; });
}

int32_t TColInfoList::GetAutofitMode(int32_t col) const
{
    const TColAutofitInfo* run = GetAutofitInfo(col);
    // The same value as the initial Mode of TColAutofitInfo.
    return run ? run->Mode : 1;
}

// --- Extent --------------------------------------------------------------------

namespace {

// Calls visit(first, last, xf) for every run and gap of 0..max in order.
template <class Visit>
void ForEachSegment(const TRleList<TColInfo>& runs, Visit visit)
{
    // The first column not yet visited. Runs must come in ascending order without overlap. Runs
    // 2..3 and 5..5 with a maximum of 7 give 0..1, 2..3, 4..4, 5..5 and 6..7, the gaps with XF 0.
    int64_t next = 0;
    for (const TColInfo& r : runs) {
        if (r.First > next)
            visit(static_cast<int32_t>(next), r.First - 1, 0);
        visit(r.First, r.Last, r.XF);
        next = int64_t{r.Last} + 1;
    }
    if (next <= runs.MaxIndex())
        visit(static_cast<int32_t>(next), runs.MaxIndex(), 0);
}

// The format the sheet ends with: the last run's when it reaches the end.
int32_t TrailingXF(const TRleList<TColInfo>& runs)
{
    const TColInfo* last = runs.Last();
    // MaxIndex() - 1 is the sheet's last real column, so a run ending there counts as reaching the
    // end just like one that ends at MaxIndex(). In other cases the sheet ends with a gap, which
    // has XF 0.
    return last && last->Last >= runs.MaxIndex() - 1 ? last->XF : 0;
}

} // namespace

int32_t TColInfoList::FirstUsedColumn() const
{
    if (columns_.IsEmpty())
        return 0;
    const int32_t trailing = TrailingXF(columns_);
    int32_t result = -1;
    // Gaps take part with XF 0. If the only run goes from 4 to the end with XF 5, the gap 0..3
    // differs from it and the result is 0; a single run 2..3 with XF 5 gives 2.
    ForEachSegment(columns_, [&](int32_t first, int32_t, int32_t xf) {
        if (result < 0 && xf != trailing)
            result = first;
    });
    return result < 0 ? columns_.MaxIndex() : result;
}

int32_t TColInfoList::LastUsedColumn() const
{
    if (columns_.IsEmpty())
        return 0;
    const int32_t trailing = TrailingXF(columns_);
    int32_t result = 0;
    ForEachSegment(columns_, [&](int32_t, int32_t last, int32_t xf) {
        if (xf != trailing)
            result = std::min(last, MaxColumn()) + 1;
    });
    return result;
}

int32_t TColInfoList::LastFormattedColumn() const
{
    const int32_t n = columns_.Count();
    if (n == 0)
        return 0;
    // Counts runs whatever their XF, unlike LastUsedColumn. Runs 0..2 and 5..MaxColumn() give 3,
    // and so does the run 0..2 alone.
    const TColInfo& last = columns_.GetItem(n - 1);
    if (last.Last < MaxColumn())
        return last.Last + 1;
    return n > 1 ? columns_.GetItem(n - 2).Last + 1 : 0;
}

int32_t TColInfoList::LastColumnWithInfo() const
{
    const TColInfo* last = columns_.Last();
    // Can be MaxColumn() + 1, for a run that goes to the end of the sheet.
    return last ? last->Last : -1;
}

// --- Editing -----------------------------------------------------------------------

void TColInfoList::InsertColumns(int32_t at, int32_t count)
{
    if (count <= 0)
        return;
    const int32_t lastBounded = columns_.LastBoundedIndex();
    // Checked before the first Shift, so a refused insert leaves the three lists as they were. The
    // sum is 64-bit so that a huge count cannot overflow.
    if (lastBounded >= at && int64_t{lastBounded} + count > MaxColumn())
        RaiseXlsAdapterError(XlsErr::TooManyColumns, {int64_t{lastBounded} + count + 1, MaxColumn() + 1});
    columns_.Shift(at, count);
    autofit_.Shift(at, count);
    keepTogether_.Shift(at, count);
}

void TColInfoList::DeleteColumns(int32_t at, int32_t count)
{
    if (count <= 0)
        return;
    columns_.Shift(at, -count);
    autofit_.Shift(at, -count);
    keepTogether_.Shift(at, -count);
}

namespace {

template <class T>
void CopyRuns(TRleList<T>& list, int32_t first, int32_t last, int32_t dest, int32_t copies)
{
    if (last < first || copies <= 0)
        return;
    // The source runs are copied out before anything is cleared, so a destination that overlaps
    // the source still gets the original settings.
    const std::vector<T> parts = list.CopyRange(first, last);
    const int64_t width = int64_t{last} - first + 1;
    for (int32_t k = 0; k < copies; ++k) {
        // Copying 2..3 twice to 6 has a width of 2, so the copies start at 6 and 8 and the runs
        // move by 4 and 6.
        const int64_t start = dest + k * width;
        if (start > list.MaxIndex())
            break;
        // What the copy covers takes the source's settings, gaps included.
        list.ClearRange(static_cast<int32_t>(start), static_cast<int32_t>(std::min<int64_t>(start + width - 1, list.MaxIndex())));
        for (T part : parts) {
            const int64_t offset = start - first;
            part.First = static_cast<int32_t>(std::min<int64_t>(part.First + offset, int64_t{list.MaxIndex()} + 1));
            part.Last = static_cast<int32_t>(std::min<int64_t>(part.Last + offset, int64_t{list.MaxIndex()} + 1));
            list.AddItem(part);
        }
    }
}

} // namespace

void TColInfoList::CopyColumns(int32_t first, int32_t last, int32_t dest, int32_t copies)
{
    CopyRuns(columns_, first, last, dest, copies);
    CopyRuns(autofit_, first, last, dest, copies);
    CopyRuns(keepTogether_, first, last, dest, copies);
}

void TColInfoList::MoveColumns(int32_t first, int32_t last, int32_t dest)
{
    if (last < first || dest == first)
        return;
    // Works from a full copy, because the old place is cleared before the new one is filled and
    // the two may overlap. Moving 2..5 to 3 fills 3..6 and leaves column 2 a gap; no other columns
    // shift.
    TColInfoList moved(Globals, IsWorksheet);
    moved.CopyFrom(*this, nullptr);
    columns_.ClearRange(first, last);
    autofit_.ClearRange(first, last);
    keepTogether_.ClearRange(first, last);
    // The empty mapXF keeps the XFs, as the runs stay in the same list.
    CopyColumnsFrom(moved, first, last, dest, {});
}

void TColInfoList::CopyColumnsFrom(const TColInfoList& source, int32_t first, int32_t last, int32_t dest,
                                   const std::function<int32_t(int32_t)>& mapXF)
{
    if (last < first)
        return;
    const int64_t offset = int64_t{dest} - first;
    // The parts come in by value before the list is cleared. Clearing the target first makes gaps
    // in the source gaps here too, since AddItem is called only for runs. What would land past the
    // end of the list is cut off from the cleared range.
    auto place = [&](auto& list, auto parts, auto adapt) {
        const int64_t end = std::min<int64_t>(int64_t{last} + offset, list.MaxIndex());
        if (int64_t{dest} > end)
            return;
        list.ClearRange(dest, static_cast<int32_t>(end));
        for (auto part : parts) {
            part.First = static_cast<int32_t>(std::clamp<int64_t>(part.First + offset, 0, list.MaxIndex()));
            part.Last = static_cast<int32_t>(std::clamp<int64_t>(part.Last + offset, 0, list.MaxIndex()));
            adapt(part);
            list.AddItem(part);
        }
    };
    place(columns_, source.columns_.CopyRange(first, last), [&](TColInfo& run) {
        // Only column runs hold an XF, so the other two lists pass an adapt that does nothing.
        if (mapXF)
            run.XF = mapXF(run.XF);
    });
    place(autofit_, source.autofit_.CopyRange(first, last), [](TColAutofitInfo&) {});
    place(keepTogether_, source.keepTogether_.CopyRange(first, last), [](TKeepTogetherInfo&) {});
}

std::vector<TColumnBlock> TColInfoList::GetColumnBlocks(int32_t firstCol, int32_t lastCol) const
{
    std::vector<TColumnBlock> blocks;
    // Gaps yield no block. A run 2..4 inside the range becomes the block 3..5.
    for (const TColInfo& part : columns_.CopyRange(firstCol, lastCol))
        blocks.push_back(TColumnBlock::Create(part.First + 1, part.Last + 1, part.Width, part.Options, part.XF));
    return blocks;
}

} // namespace zv
