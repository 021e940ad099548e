/*
 * Turns the dataValidation elements of a worksheet, in the plain and the extension form, into
 * entries of the sheet's validation list, where a later rule takes its cells from the earlier
 * ones. Attributes and child elements fill a TDataValidationInfo, the formulas are brought into
 * "=" form and parsed once against a start cell, and the entry then goes through TDvOverlaps. That
 * class finds the earlier ranges by place, adds the pieces left around a cut at once, but delays
 * removing the cut ranges until Finish. TXlsxSheetValidations keeps this state across several
 * elements of one sheet, so Finish must run, directly or by destruction, before the list is used.
 * What does not read is reported and dropped, and the rest of the sheet still loads.
 */
#include "openxml/XlsxDataValidations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/QuotedText.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/DataValidation.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// Gives the 1-based position of the name, or 0 when the table lacks it. The order of a table
// therefore is its numbering: moving a name changes the number stored in the model.
template <size_t N>
int32_t FromTable(const std::array<std::u16string_view, N>& names, std::u16string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// Blank-separated ranges, 0-based. A range that became #REF! (its cells
// were deleted) is left out and counted.
std::vector<TXlsCellRange> ParseRangeList(std::u16string_view text, int32_t& deletedRanges)
{
    std::vector<TXlsCellRange> ranges;
    size_t at = 0;
    while (at < text.size()) {
        // The last piece has no blank after it, so the not-found result is clipped to the end of
        // the text. Two blanks in a row give an empty piece, which is neither parsed nor counted.
        // "A1:B2 #REF! C3" gives two ranges and adds 1 to deletedRanges.
        const size_t end = std::min(text.find(u' ', at), text.size());
        const std::u16string_view piece = text.substr(at, end - at);
        if (piece == u"#REF!")
            ++deletedRanges;
        else if (end > at)
            ranges.push_back(TXlsCellRange::Parse(piece).Dec());
        at = end + 1;
    }
    return ranges;
}

// The text of the xm:f child of an extension formula1 or formula2.
std::u16string ReadExtFormula(TOpenXmlReader& reader)
{
    std::u16string text;
    // Without an f child the text stays empty, which later means no formula; with several, the
    // last one wins.
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() == u"f")
            text = reader.ReadValue();
        else
            reader.SkipElement();
    });
    return text;
}

// The children of one dataValidation: the formulas and, in the extension
// form, the ranges.
void ReadDvChildren(TOpenXmlReader& reader, TDataValidationInfo& info, std::vector<TXlsCellRange>& ranges,
                    bool extension, int32_t& deletedRanges)
{
    // Each branch must consume its child, by reading or skipping it, so that the walk goes on at
    // the next sibling. Formulas are plain text in one form and wrapped in an f child in the
    // other.
    ForEachNamedChild(reader, [&](std::u16string_view local) {
        if (local == u"formula1" || local == u"formula2") {
            std::u16string& text = local == u"formula1" ? info.FirstFormula : info.SecondFormula;
            text = extension ? ReadExtFormula(reader) : reader.ReadValue();
        } else if (extension && local == u"sqref") {
            // A blank-separated list of ranges, as the attribute form; one
            // that does not read is reported and leaves the rule no cells.
            const std::u16string text = reader.ReadValue();
            try {
                ranges = ParseRangeList(text, deletedRanges);
            } catch (const EZuraVezException&) {
                ReportInvalidValue(u"The ranges \"" + ClipQuotedText(text) + u"\" of a data validation in \"" +
                                       reader.CurrentPartName() + u"\" do not read; the validation is dropped.",
                                   reader.FileName());
                // A parse that throws leaves the vector as it was, so ranges from an earlier sqref
                // child would survive without this.
                ranges.clear();
            }
        } else {
            reader.SkipElement();
        }
    });
}

// The ranges of the sheet's validations by place, so that a new range finds
// the ones it meets without a pass over all of them. A range sits in the
// grid whose square side is the power of two its longer side fits, in the
// square of its top-left cell; it reaches at most one square further right
// and down.
class TDvRangeIndex {
public:
    struct TItem {
        TDataValidation* Entry;
        TExcelRange Range;
    };

    // The index does not look for duplicates: a range added twice is held twice, and TakeMeeting
    // returns both. The entry is only pointed to and must stay at its address while its ranges are
    // here.
    void Add(TDataValidation* entry, const TExcelRange& range)
    {
        const int level = LevelOf(range);
        levels_[static_cast<size_t>(level)][Key(range.FirstRow >> level, range.FirstCol >> level)].push_back(
            {entry, range});
    }

    // Takes out every range that meets the area.
    std::vector<TItem> TakeMeeting(const TExcelRange& area)
    {
        // Taking and removing go together, so the caller must add back whatever part of a range is
        // to stay findable.
        std::vector<TItem> taken;
        for (int level = 0; level < Levels; ++level) {
            TBuckets& buckets = levels_[static_cast<size_t>(level)];
            if (buckets.empty())
                continue;
            // The search starts one square early because a range is filed under its top-left cell
            // only. Rows 6 to 10 have side 5 and so level 3 (squares of 8), filed in square 0; an
            // area at row 9 lies in square 1 and would miss them without the step back.
            const int64_t row0 = std::max(0, (area.FirstRow >> level) - 1), row1 = area.LastRow >> level;
            const int64_t col0 = std::max(0, (area.FirstCol >> level) - 1), col1 = area.LastCol >> level;
            // A large area covers more squares at the low levels than there are filled buckets, so
            // then the buckets are walked instead. The 64-bit operands keep the product from
            // overflowing.
            if ((row1 - row0 + 1) * (col1 - col0 + 1) > static_cast<int64_t>(buckets.size())) {
                for (auto it = buckets.begin(); it != buckets.end();)
                    it = TakeFrom(buckets, it, area, taken);
                continue;
            }
            for (int64_t row = row0; row <= row1; ++row)
                for (int64_t col = col0; col <= col1; ++col)
                    if (const auto it = buckets.find(Key(row, col)); it != buckets.end())
                        TakeFrom(buckets, it, area, taken);
        }
        return taken;
    }

private:
    static constexpr int Levels = 32;
    using TBuckets = std::unordered_map<uint64_t, std::vector<TItem>>;

    // Row in the upper half, column in the lower. Both must be non-negative, since a negative
    // column would set the upper bits too and mix with the row.
    static uint64_t Key(int64_t row, int64_t col) { return static_cast<uint64_t>(row) << 32 | static_cast<uint64_t>(col); }

    static int LevelOf(const TExcelRange& range)
    {
        // Widened before subtracting so that extreme coordinates do not overflow. One cell gives
        // side 1 and level 0; side 5 gives level 3, as 4 is too small and 8 fits.
        const int64_t side = std::max(int64_t{range.LastRow} - range.FirstRow, int64_t{range.LastCol} - range.FirstCol) + 1;
        int level = 0;
        while (level < Levels - 1 && (int64_t{1} << level) < side)
            ++level;
        return level;
    }

    // Moves the items of one bucket that meet the area to taken and returns the next bucket to
    // visit. An emptied bucket is erased, so the bucket count compared in TakeMeeting counts only
    // filled ones.
    static TBuckets::iterator TakeFrom(TBuckets& buckets, TBuckets::iterator it, const TExcelRange& area,
                                       std::vector<TItem>& taken)
    {
        std::vector<TItem>& items = it->second;
        // Runs from the back because a removed item is replaced by the last one, which this
        // direction has already tested. The order inside a bucket is not kept.
        for (size_t i = items.size(); i-- > 0;) {
            const TExcelRange& r = items[i].Range;
            if (!r.Intersects(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol))
                continue;
            taken.push_back(items[i]);
            items[i] = items.back();
            items.pop_back();
        }
        return items.empty() ? buckets.erase(it) : std::next(it);
    }

    std::array<TBuckets, Levels> levels_;
};

// Takes out of the list one range equal to each range given, the earliest
// first, in one pass.
void RemoveEach(TRangeValuesList& list, const std::vector<TExcelRange>& ranges)
{
    const auto key = [](const TExcelRange& r) { return std::tuple{r.FirstRow, r.LastRow, r.FirstCol, r.LastCol}; };
    // Counts rather than a set, since equal ranges may occur more than once: two equal ranges in
    // the list and one to remove must leave one.
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, size_t> left;
    for (const TExcelRange& r : ranges)
        ++left[key(r)];
    std::vector<TExcelRange> kept;
    kept.reserve(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TExcelRange& r = list.GetItem(i);
        if (const auto found = left.find(key(r)); found != left.end() && found->second > 0)
            --found->second;
        else
            kept.push_back(r);
    }
    // The kept ranges are copies, so clearing the list before adding them back loses nothing.
    list.Clear();
    for (const TExcelRange& r : kept)
        list.Add(r);
}

// A validation's ranges take their cells from the validations read before:
// the ranges they meet are cut, the pieces around kept. The ranges cut are
// taken out of their lists once the element list is read, in one pass each.
class TDvOverlaps {
public:
    // Validations already in the list are indexed too, so new rules cut them as well. From here on
    // plain pointers to the entries are held: the caller must not delete or move them before
    // Finish.
    explicit TDvOverlaps(TDataValidationList& list) : list_(list)
    {
        for (int32_t i = 0; i < list.Count(); ++i) {
            TDataValidation* entry = &list.GetItem(i);
            for (int32_t k = 0; k < entry->Ranges.Count(); ++k)
                index_.Add(entry, entry->Ranges.GetItem(k));
        }
    }
    TDvOverlaps(const TDvOverlaps&) = delete;
    TDvOverlaps& operator=(const TDvOverlaps&) = delete;
    ~TDvOverlaps() { Finish(); }

    // Cuts the new entry's ranges out of the others, then adds it.
    void Add(std::unique_ptr<TDataValidation> entry)
    {
        // The pointer is taken before the entry is moved into the list, after which the unique_ptr
        // is null. All cuts come before the new ranges are indexed, so that ranges of the same
        // entry which overlap do not cut one another.
        TDataValidation* added = entry.get();
        for (int32_t i = 0; i < added->Ranges.Count(); ++i)
            Cut(added->Ranges.GetItem(i));
        list_.Add(std::move(entry));
        for (int32_t i = 0; i < added->Ranges.Count(); ++i)
            index_.Add(added, added->Ranges.GetItem(i));
    }

    // Until this runs, an entry's list holds its cut ranges next to the pieces that replaced them.
    // A second call finds cut_ empty and returns, so calling it before destruction does no harm.
    void Finish()
    {
        if (cut_.empty())
            return;
        for (auto& [entry, ranges] : cut_)
            RemoveEach(entry->Ranges, ranges);
        cut_.clear();
        // Comes after the removals, as only then does an entry show that it has lost all its
        // cells. Such an entry has no range left in the index either.
        list_.RemoveEmpty();
    }

private:
    void Cut(const TExcelRange& area)
    {
        // The hits are a separate vector, so adding pieces back to the index inside the loop does
        // not disturb it.
        for (const TDvRangeIndex::TItem& hit : index_.TakeMeeting(area)) {
            TExcelRange r = hit.Range;
            // Recorded whole, before r is narrowed below: RemoveEach looks for a range equal to
            // the one in the list.
            cut_[hit.Entry].push_back(r);
            const bool singles = hit.Entry->Ranges.Options().KeepSingleCells;
            // List and index get the same pieces, so a later rule can cut a piece in turn. A
            // one-cell piece is kept only if the list's KeepSingleCells option is set.
            const auto keep = [&](const TExcelRange& piece) {
                if (singles || !piece.IsOneCell()) {
                    hit.Entry->Ranges.Add(piece);
                    index_.Add(hit.Entry, piece);
                }
            };
            // The pieces around the area, as cutting one out of a list leaves them.
            if (r.LastCol > area.LastCol) {
                // Each step narrows r, so the pieces never overlap. Cutting rows 3-4, columns 3-4
                // out of rows and columns 0-9 leaves columns 5-9 over rows 0-9, rows 5-9 over
                // columns 0-4, columns 0-2 over rows 0-4, and rows 0-2 over columns 3-4: 50 + 25 +
                // 15 + 6 = 96 cells, the 100 less the 4 cut.
                keep(TExcelRange(r.FirstRow, r.LastRow, area.LastCol + 1, r.LastCol));
                r.LastCol = area.LastCol;
            }
            if (r.LastRow > area.LastRow) {
                keep(TExcelRange(area.LastRow + 1, r.LastRow, r.FirstCol, r.LastCol));
                r.LastRow = area.LastRow;
            }
            if (r.FirstCol < area.FirstCol) {
                keep(TExcelRange(r.FirstRow, r.LastRow, r.FirstCol, area.FirstCol - 1));
                r.FirstCol = area.FirstCol;
            }
            if (r.FirstRow < area.FirstRow)
                keep(TExcelRange(r.FirstRow, area.FirstRow - 1, r.FirstCol, r.LastCol));
        }
    }

    TDataValidationList& list_;
    TDvRangeIndex index_;
    // Ranges to take out of each entry's list at Finish. A piece that was itself cut later stands
    // here too, so one entry may collect many.
    std::unordered_map<TDataValidation*, std::vector<TExcelRange>> cut_;
};

// Reads one element and hands at most one entry to overlaps. The reader ends after the element on
// the early returns as well, because the children are read before the first of them; the caller's
// loop depends on this.
void ReadDataValidation(TOpenXmlReader& reader, TDvOverlaps& overlaps, const TDvParseContext& context,
                        bool extension)
{
    TDataValidationInfo info = TDataValidationInfo::CreateDefault();
    // A name of no kind known is reported and read as the default.
    const auto named = [&reader](std::u16string_view attribute, int32_t (*fromName)(std::u16string_view),
                                 std::u16string_view defaultName) {
        const std::u16string_view text = reader.GetAttribute(attribute);
        const int32_t value = fromName(text);
        // Value 0 covers three cases: no attribute, the default spelled out, and an unknown name.
        // Only the last is reported.
        if (value == 0 && !text.empty() && text != defaultName)
            reader.ReportInvalidAttribute(attribute, text, u"a name of its kind");
        return value;
    };
    info.Kind = named(u"type", DvTypeFromName, u"none");
    info.ErrorStyle = named(u"errorStyle", DvErrorStyleFromName, u"stop");
    info.ImeMode = named(u"imeMode", DvImeModeFromName, u"noControl");
    info.Operator = named(u"operator", DvOperatorFromName, u"between");
    info.AllowBlank = reader.GetAttributeAsBool(u"allowBlank", false);
    // The attribute means the opposite of its name: when true, it hides the drop-down arrow.
    // Without it the arrow is shown.
    info.ShowDropDown = !reader.GetAttributeAsBool(u"showDropDown", false);
    info.ShowInput = reader.GetAttributeAsBool(u"showInputMessage", false);
    info.ShowError = reader.GetAttributeAsBool(u"showErrorMessage", false);
    info.ErrorTitle = std::u16string(reader.GetAttribute(u"errorTitle"));
    info.ErrorMessage = std::u16string(reader.GetAttribute(u"error"));
    info.InputTitle = std::u16string(reader.GetAttribute(u"promptTitle"));
    info.InputMessage = std::u16string(reader.GetAttribute(u"prompt"));
    // The plain form gives its ranges in the sqref attribute, which must be read before moving on
    // to the children. In the extension form they stay empty here and ReadDvChildren fills them.
    std::vector<TXlsCellRange> ranges;
    // Ranges that do not read are reported and left out.
    if (!extension)
        ranges = reader.ReadAttributeAsRangeList(u"sqref", false);
    const bool empty = reader.IsEmptyElement();
    int32_t deletedRanges = 0;
    ReadDvChildren(reader, info, ranges, extension, deletedRanges);
    if (deletedRanges > 0)
        ReportInvalidValue(ranges.empty() ? u"A data validation whose range is #REF! was dropped."
                                          : u"A #REF! range of a data validation was dropped.",
                           reader.FileName());
    if (ranges.empty())
        return;
    if (!(extension && empty))
        PrefixDvFormulas(info);
    // A copy, since the base cell belongs to this validation while the context serves all of the
    // sheet's.
    TDvParseContext at = context;
    at.HasBase = DvStartAddress(ranges, at.BaseRow, at.BaseCol);
    // One entry for the element, its formulas parsed once for the start
    // cell that serves every range.
    std::unique_ptr<TDataValidation> entry;
    try {
        entry = BuildDataValidation(info, at, true, false);
    } catch (const EZuraVezException& e) {
        // A formula or list longer than a validation holds, or one that
        // does not read: the rule goes, the sheet stays.
        const auto* adapter = dynamic_cast<const EZuraVezXlsAdapterException*>(&e);
        // Only the adapter exception carries these error codes. The too-long messages are reported
        // as they are; any other gets a text around it saying that the validation is dropped.
        const bool tooLong = adapter && (adapter->ErrorCode() == XlsErr::DvFirstFormulaTooLong ||
                                         adapter->ErrorCode() == XlsErr::DvSecondFormulaTooLong);
        ReportInvalidValue(tooLong ? e.Message()
                                   : u"A data validation formula does not read (" + e.Message() +
                                         u"); the validation is dropped.",
                           reader.FileName());
        return;
    }
    for (const TXlsCellRange& range : ranges) {
        if (range.IsNull() || range.Top < 0 || range.Left < 0 || range.Bottom < range.Top || range.Right < range.Left)
            continue;
        // TExcelRange takes both rows first and then both columns, unlike the Top, Left, Bottom,
        // Right order of the check above.
        entry->Ranges.Add(TExcelRange(range.Top, range.Bottom, range.Left, range.Right));
    }
    // A cell answers the rule read last for it.
    if (!entry->Ranges.IsEmpty())
        overlaps.Add(std::move(entry));
}

} // namespace

// List stands beside Overlaps so that Read can tell whether it is given another sheet. Overlaps
// holds a reference and cannot be pointed at a new list, so a change of sheet needs a new TImpl.
struct TXlsxSheetValidations::TImpl {
    explicit TImpl(TDataValidationList& list) : List(&list), Overlaps(list) {}
    TDataValidationList* List;
    TDvOverlaps Overlaps;
};

TXlsxSheetValidations::TXlsxSheetValidations() = default;
// Defined here, where TImpl is complete, as the unique_ptr needs that to delete it. Destroying it
// finishes pending cuts in the list, so the sheet's list must outlive this object.
TXlsxSheetValidations::~TXlsxSheetValidations() = default;

void TXlsxSheetValidations::Finish()
{
    if (impl_)
        impl_->Overlaps.Finish();
    impl_.reset();
}

// "none" is missing on purpose of the numbering: it gives 0, the same as no attribute. "list"
// gives 3, the number PrefixDvFormulas tests for.
int32_t DvTypeFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 7> Names = {u"whole", u"decimal", u"list",      u"date",
                                                                  u"time",  u"textLength", u"custom"};
    return FromTable(Names, name);
}

// "between" is the default and gives 0; "notBetween" gives 1 and "lessThanOrEqual" 7.
int32_t DvOperatorFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 7> Names = {
        u"notBetween", u"equal", u"notEqual", u"greaterThan", u"lessThan", u"greaterThanOrEqual", u"lessThanOrEqual"};
    return FromTable(Names, name);
}

int32_t DvErrorStyleFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 2> Names = {u"warning", u"information"};
    return FromTable(Names, name);
}

int32_t DvImeModeFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 10> Names = {
        u"off",         u"on",         u"disabled",  u"hiragana",   u"fullKatakana",
        u"halfKatakana", u"fullAlpha", u"halfAlpha", u"fullHangul", u"halfHangul"};
    return FromTable(Names, name);
}

// Must run just once per info: a second call would add another "=" and, no longer finding the
// quote first, clear ExplicitList.
void PrefixDvFormulas(TDataValidationInfo& info)
{
    // Tested before the "=" goes in front. With Kind 3, "Yes,No" in quotes becomes ="Yes, U+0000,
    // No", while $A$1:$A$3 is no explicit list and only gets its "=".
    info.ExplicitList = info.Kind == 3 && !info.FirstFormula.empty() && info.FirstFormula[0] == u'"';
    if (info.ExplicitList)
        for (char16_t& c : info.FirstFormula)
            if (c == u',')
                c = u'\0';
    if (!info.FirstFormula.empty())
        info.FirstFormula.insert(0, u"=");
    if (!info.SecondFormula.empty())
        info.SecondFormula.insert(0, u"=");
}

bool DvStartAddress(const std::vector<TXlsCellRange>& ranges, int32_t& row, int32_t& col)
{
    bool set = false;
    for (const TXlsCellRange& r : ranges) {
        // Takes the whole corner of one range, never the row of one with the column of another.
        // For C1 then A5 the start goes from row 0, column 2 to row 4, column 0, because A5 lies
        // further left. Without ranges row and col stay untouched.
        if (!set || r.Left < col || r.Top < row) {
            row = r.Top;
            col = r.Left;
            set = true;
        }
    }
    return set;
}

TDvParseContext DvParseContextFor(const TWorkbook& workbook, const TSheet& sheet)
{
    // This book knows just the sheet names, added in workbook order so that their positions match
    // the index set by the other overload.
    auto book = std::make_shared<TFormulaBook>();
    for (int32_t i = 0; i < workbook.Globals->SheetCount(); ++i)
        book->AddSheet(workbook.Globals->GetSheetName(i));
    return DvParseContextFor(std::move(book), workbook, sheet);
}

TDvParseContext DvParseContextFor(std::shared_ptr<TFormulaBook> book, const TWorkbook& workbook, const TSheet& sheet)
{
    TDvParseContext context;
    context.Book = std::move(book);
    // The sheet is found by address and its index is 1-based. For a sheet that is not in the
    // workbook, SheetIndex keeps its initial value.
    for (int32_t i = 0; workbook.Sheets && i < workbook.Sheets->Count(); ++i)
        if (workbook.Sheets->GetSheet(i) == &sheet)
            context.SheetIndex = i + 1;
    return context;
}

void TXlsxSheetValidations::Read(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context,
                                 bool extension)
{
    if (!sheet.DataValidations) {
        reader.SkipElement();
        return;
    }
    // Copied, since the tag name is needed to recognise the end tag after the reader has moved on.
    const std::u16string raw(reader.GetRawTagName());
    // An empty element has no end tag for the loop below to stop at, so it is stepped over here.
    if (reader.IsEmptyElement()) {
        reader.NextTag();
        return;
    }
    TDataValidationList& list = *sheet.DataValidations;
    // Set but never cleared, so a later element without the attribute does not undo an earlier
    // one.
    if (reader.GetAttributeAsBool(u"disablePrompts", false))
        list.SetInputBoxClosed(true);
    const int32_t x = reader.GetAttributeAsInt(u"xWindow", 0);
    const int32_t y = reader.GetAttributeAsInt(u"yWindow", 0);
    // Zero counts as not given, and a value outside 1 to 0xFFFF is ignored, leaving the list's own
    // value.
    if (x != 0 && x >= 0 && x <= 0xFFFF)
        list.SetWindowLeft(x);
    if (y != 0 && y >= 0 && y <= 0xFFFF)
        list.SetWindowTop(y);
    // Moves to the first child, so every attribute of the element has to be read above this.
    if (!reader.NextTag())
        return;
    // The index of the rules read before is built once per sheet, not
    // once per element.
    if (impl_ && impl_->List != &list)
        Finish();
    // Also true after a change of sheet, as Finish has then reset impl_.
    if (!impl_)
        impl_ = std::make_unique<TImpl>(list);
    while (!reader.AtEndTag(raw)) {
        if (reader.GetLocalName() == u"dataValidation")
            ReadDataValidation(reader, impl_->Overlaps, context, extension);
        else
            reader.SkipElement();
    }
}

// Uses a state of its own, finished at once. To read several elements of a sheet, share one
// TXlsxSheetValidations instead, which indexes the list once.
void ReadXlsxDataValidations(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context, bool extension)
{
    TXlsxSheetValidations rules;
    rules.Read(reader, sheet, context, extension);
    rules.Finish();
}

// Leaves Finish to the owner of rules, so that extension rules can still cut those read earlier
// through the same object.
void ReadXlsxDvExtension(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context,
                         TXlsxSheetValidations& rules)
{
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() == u"dataValidations")
            rules.Read(reader, sheet, context, true);
        else
            reader.SkipElement();
    });
}

void ReadXlsxDvExtension(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context)
{
    TXlsxSheetValidations rules;
    ReadXlsxDvExtension(reader, sheet, context, rules);
    rules.Finish();
}

} // namespace zv
