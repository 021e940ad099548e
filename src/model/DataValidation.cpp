/*
 * Keeps a sheet's data validation rules, each with the cell ranges it applies to, and answers
 * which entry covers a cell or may be touched by an edit. Entries, their ids and their cached
 * formula reaches sit in three parallel vectors; ids rise with position, so indexes store ids that
 * survive removals and are turned back into positions by binary search. The indexes are built on
 * demand and may hold outdated records, so a hit is a candidate to be tested again. Code that
 * changes an entry must therefore drop or extend the caches that depend on what changed.
 */
#include "model/DataValidation.h"

#include <algorithm>
#include <limits>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/MergedCellIndex.h"
#include "model/RangeEditRects.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// The codes of the messages for a missing formula.
constexpr XlsErr FirstFormulaMissing = XlsErr::DvFirstFormulaMissing;
constexpr XlsErr SecondFormulaMissing = XlsErr::DvSecondFormulaMissing;

// Fewer entries are walked.
constexpr size_t PlaceIndexFrom = 16;

constexpr TRangeValuesOptions DvRangeOptions{TDataValidation::RangesPerRecord, true, true, true};

// Two missing formulas count as equal, and one missing formula differs from any present one. The
// pointer test spares the deeper comparison when both entries share one formula object.
bool SameFormula(const std::shared_ptr<const TDvFormula>& a, const std::shared_ptr<const TDvFormula>& b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || a->SameFormula(*b);
}

// The result depends on the order of the calls, because the old seed is shifted into the new one.
// The same text as title or as message therefore normally gives different hashes.
void Mix(size_t& seed, size_t value) { seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2); }

} // namespace

// The IME mode is not a parameter, so it keeps the default of the info type. The strings are taken
// by value and moved on, so a caller passing temporaries pays for no copy.
TDataValidationInfo TDataValidationInfo::Create(int32_t kind, int32_t op, std::u16string firstFormula,
                                                std::u16string secondFormula, bool allowBlank, bool showDropDown,
                                                bool explicitList, bool showError, std::u16string errorTitle,
                                                std::u16string errorMessage, bool showInput,
                                                std::u16string inputTitle, std::u16string inputMessage,
                                                int32_t errorStyle)
{
    TDataValidationInfo info;
    info.Kind = kind;
    info.Operator = op;
    info.FirstFormula = std::move(firstFormula);
    info.SecondFormula = std::move(secondFormula);
    info.AllowBlank = allowBlank;
    info.ShowDropDown = showDropDown;
    info.ExplicitList = explicitList;
    info.ShowError = showError;
    info.ErrorTitle = std::move(errorTitle);
    info.ErrorMessage = std::move(errorMessage);
    info.ShowInput = showInput;
    info.InputTitle = std::move(inputTitle);
    info.InputMessage = std::move(inputMessage);
    info.ErrorStyle = errorStyle;
    return info;
}

// --- TDataValidation -----------------------------------------------------------

TDataValidation::TDataValidation() : Ranges(DvRangeOptions) {}

// Ranges is not touched, so the entry still covers the same cells afterwards. Note that ErrorStyle
// returns to 2, not to 0.
void TDataValidation::Reset()
{
    // The extra words stay: they are written back as read.
    const uint16_t extra1 = Formula1Extra, extra2 = Formula2Extra;
    Kind = 0;
    Operator = 0;
    Formula1.reset();
    Formula2.reset();
    AllowBlank = ShowDropDown = ExplicitList = ShowError = ShowInput = false;
    ErrorTitle.clear();
    ErrorMessage.clear();
    InputTitle.clear();
    InputMessage.clear();
    ErrorStyle = 2;
    ImeMode = 0;
    Formula1Extra = extra1;
    Formula2Extra = extra2;
}

// The formulas are const and shared by pointer: replacing a formula in one copy leaves the other
// alone. The ranges are added to the clone's own list, so the two can be edited apart. A new field
// has to be added here by hand, and usually in SameRule and RuleHash too.
std::unique_ptr<TDataValidation> TDataValidation::Clone() const
{
    auto copy = std::make_unique<TDataValidation>();
    copy->Kind = Kind;
    copy->Operator = Operator;
    copy->Formula1 = Formula1;
    copy->Formula2 = Formula2;
    copy->AllowBlank = AllowBlank;
    copy->ShowDropDown = ShowDropDown;
    copy->ExplicitList = ExplicitList;
    copy->ShowError = ShowError;
    copy->ErrorTitle = ErrorTitle;
    copy->ErrorMessage = ErrorMessage;
    copy->ShowInput = ShowInput;
    copy->InputTitle = InputTitle;
    copy->InputMessage = InputMessage;
    copy->ErrorStyle = ErrorStyle;
    copy->ImeMode = ImeMode;
    copy->Formula1Extra = Formula1Extra;
    copy->Formula2Extra = Formula2Extra;
    copy->Ranges.AddFromList(&Ranges);
    return copy;
}

// The ranges and the two extra words are left out: entries that differ only in those count as one
// rule, which lets AddValidation join a new range to an existing entry.
bool TDataValidation::SameRule(const TDataValidation& other) const
{
    return Kind == other.Kind && Operator == other.Operator && AllowBlank == other.AllowBlank &&
           ShowDropDown == other.ShowDropDown && ExplicitList == other.ExplicitList &&
           ShowError == other.ShowError && ErrorTitle == other.ErrorTitle && ErrorMessage == other.ErrorMessage &&
           ShowInput == other.ShowInput && InputTitle == other.InputTitle && InputMessage == other.InputMessage &&
           ErrorStyle == other.ErrorStyle && ImeMode == other.ImeMode && SameFormula(Formula1, other.Formula1) &&
           SameFormula(Formula2, other.Formula2);
}

// Must use no field that SameRule ignores, otherwise equal rules could land in different buckets
// and FindSameRule would miss them. The reverse is harmless, since a hash match is confirmed by
// SameRule.
size_t TDataValidation::RuleHash() const
{
    size_t seed = 0;
    for (const int32_t value : {Kind, Operator, ErrorStyle, ImeMode})
        Mix(seed, static_cast<size_t>(value));
    // The flags are packed into one number, one bit each: AllowBlank and ShowError alone give 1 +
    // 8 = 9.
    Mix(seed, static_cast<size_t>(AllowBlank) | static_cast<size_t>(ShowDropDown) << 1 |
                  static_cast<size_t>(ExplicitList) << 2 | static_cast<size_t>(ShowError) << 3 |
                  static_cast<size_t>(ShowInput) << 4);
    for (const std::u16string* text : {&ErrorTitle, &ErrorMessage, &InputTitle, &InputMessage})
        Mix(seed, std::hash<std::u16string>{}(*text));
    // A missing formula mixes in 0 and a present one its hash plus 1, so a formula whose hash is 0
    // still differs from none.
    for (const auto* formula : {Formula1.get(), Formula2.get()})
        Mix(seed, formula ? formula->SameFormulaHash() + 1 : 0);
    return seed;
}

// Gives the single range of this entry that holds the cell, not the whole area of the rule, or a
// null range when none does.
TXlsCellRange TDataValidation::ContainsCell(int32_t row, int32_t col) const
{
    const int32_t at = Ranges.LastHolding(row, col);
    return at < 0 ? TXlsCellRange::CreateNull() : Ranges.GetItem(at).ToCellRange();
}

// Kind 0 needs no formula. Other kinds need the first one, and the second only for operators 0 and
// 1, except kinds 3 and 7, which never need it. Kind 1 with operator 1 and no second formula
// raises; with operator 2 it passes.
void TDataValidation::Validate() const
{
    if (!Formula1 && Kind != 0)
        RaiseXlsAdapterError(FirstFormulaMissing);
    if (!Formula2 && Kind != 0 && Kind != 3 && Kind != 7 && (Operator == 0 || Operator == 1))
        RaiseXlsAdapterError(SecondFormulaMissing);
}

void TDataValidation::AddRange(const TXlsCellRange& range)
{
    Ranges.AddMerged(TExcelRange::ExcelRangeFromCellRange(range));
}

// Only kind 3 is asked; another kind gives false even when its formula refers to another sheet.
bool TDataValidation::UsesOtherSheets() const { return Kind == 3 && Formula1 && Formula1->UsesOtherSheets(); }

// The formula texts and the ranges are not filled in here, so those members of info keep what the
// caller put there.
void TDataValidation::FillInfo(TDataValidationInfo& info) const
{
    info.Kind = Kind;
    info.Operator = Operator;
    info.AllowBlank = AllowBlank;
    info.ShowDropDown = ShowDropDown;
    info.ExplicitList = ExplicitList;
    info.ShowError = ShowError;
    info.ErrorTitle = ErrorTitle;
    info.ErrorMessage = ErrorMessage;
    info.ShowInput = ShowInput;
    info.InputTitle = InputTitle;
    info.InputMessage = InputMessage;
    info.ErrorStyle = ErrorStyle;
    info.ImeMode = ImeMode;
}

// The formula texts in info are not read: Formula1 and Formula2 stay as they were and have to be
// set separately.
void TDataValidation::SetFromInfo(const TDataValidationInfo& info)
{
    Kind = info.Kind;
    Operator = info.Operator;
    AllowBlank = info.AllowBlank;
    ShowDropDown = info.ShowDropDown;
    ExplicitList = info.ExplicitList;
    ShowError = info.ShowError;
    ErrorTitle = info.ErrorTitle;
    ErrorMessage = info.ErrorMessage;
    ShowInput = info.ShowInput;
    InputTitle = info.InputTitle;
    InputMessage = info.InputMessage;
    ErrorStyle = info.ErrorStyle;
    ImeMode = info.ImeMode;
}

// --- TDataValidationList ----------------------------------------------------------

TDataValidationList::TDataValidationList() = default;

TDataValidationList::~TDataValidationList() = default;

const TDataValidation& TDataValidationList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

// Hands out a writable entry, so whatever could go stale is dropped beforehand: rule hashes,
// places, sheet names, references and this entry's reach. Finish the changes before calling a
// method that rebuilds one of these, because later writes through the same reference go unnoticed.
// Use the const overload for reading, as this one costs rebuilds.
TDataValidation& TDataValidationList::GetItem(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    // The caller may change the rule or the ranges.
    NoteFormulaHolderChange();
    byRuleValid_ = false;
    maybeEmpty_ = true;
    byPlace_.reset();
    namesSheets_ = -1;
    referringKnown_ = false;
    ForgetReach(index);
    return *items_[static_cast<size_t>(index)];
}

// Changes the formulas without the full cache loss of the writable GetItem. Passing the same two
// pointers is a no-op; equal formulas in other objects still count as a change.
void TDataValidationList::SetFormulas(int32_t index, std::shared_ptr<const TDvFormula> first,
                                      std::shared_ptr<const TDvFormula> second)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    TDataValidation& entry = *items_[static_cast<size_t>(index)];
    if (entry.Formula1 == first && entry.Formula2 == second)
        return;
    // The rule's key changes with its formulas; its places do not.
    NoteFormulaHolderChange();
    byRuleValid_ = false;
    entry.Formula1 = std::move(first);
    entry.Formula2 = std::move(second);
    NoteFormulas(entry);
    ForgetReach(index);
    // The id is inserted in sorted position, since EntriesWithReferences relies on ascending ids.
    // An id whose new formulas hold no references is not taken out, so the list may name too many
    // entries but not too few.
    if (referringKnown_ && ((entry.Formula1 && entry.Formula1->HoldsReferences()) ||
                            (entry.Formula2 && entry.Formula2->HoldsReferences()))) {
        const int32_t id = ids_[static_cast<size_t>(index)];
        if (const auto at = std::lower_bound(referring_.begin(), referring_.end(), id);
            at == referring_.end() || *at != id)
            referring_.insert(at, id);
    }
}

// namesSheets_ is -1 for unknown, 0 for no and 1 for yes. Only a known "no" can be turned by a new
// formula: an unknown state is worked out later by a full walk, and a "yes" stays.
void TDataValidationList::NoteFormulas(const TDataValidation& entry)
{
    if (namesSheets_ != 0)
        return;
    for (const auto* formula : {entry.Formula1.get(), entry.Formula2.get()})
        if (formula && formula->NamesExternSheets())
            namesSheets_ = 1;
}

// May answer true after the last such formula was replaced or removed, because the kept "yes" is
// not taken back by SetFormulas or RemoveAt. A false answer comes from a walk of the entries, kept
// current by NoteFormulas.
bool TDataValidationList::MayNameExternSheets() const
{
    if (namesSheets_ < 0) {
        namesSheets_ = 0;
        for (const auto& item : items_)
            for (const auto* formula : {item->Formula1.get(), item->Formula2.get()})
                if (formula && formula->NamesExternSheets())
                    namesSheets_ = 1;
    }
    return namesSheets_ != 0;
}

// Returns ascending positions of entries that may touch the area, without duplicates. Small lists
// and an empty area give every position, and outdated bounds in the index may add more, so callers
// test the ranges themselves.
std::vector<int32_t> TDataValidationList::EntriesNear(const TExcelRange& area) const
{
    std::vector<int32_t> near;
    if (items_.size() < PlaceIndexFrom || area.IsEmpty()) {
        for (int32_t i = 0; i < Count(); ++i)
            near.push_back(i);
        return near;
    }
    EnsurePlaces();
    byPlace_->VisitIntersecting(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol, [&](int32_t id) {
        // An id removed since it was filed has no position any more and is skipped.
        if (const int32_t at = PositionOf(id); at >= 0)
            near.push_back(at);
    });
    std::sort(near.begin(), near.end());
    // An entry is filed again when its bounds change while the old record stays, so one id can be
    // visited twice.
    near.erase(std::unique(near.begin(), near.end()), near.end());
    return near;
}

// Returns false for a list of fewer than 16 entries, which tells the caller to walk them all. An
// index that already exists is not used then either, but is kept for when the list grows again.
bool TDataValidationList::EnsurePlaces() const
{
    if (items_.size() < PlaceIndexFrom)
        return false;
    if (byPlace_)
        return true;
    std::vector<TMergedCellIndex::TItem> places;
    oddPlaces_ = false;
    for (size_t i = 0; i < items_.size(); ++i) {
        const TRangeValuesList& ranges = items_[i]->Ranges;
        const TExcelRange& b = ranges.Bounds();
        // One record per entry, covering the bounds of all its ranges. The id is filed rather than
        // the position, since positions shift when an entry before it is removed.
        places.push_back({b.FirstRow, b.FirstCol, b.LastRow, b.LastCol, ids_[i]});
        for (int32_t j = 0; j < ranges.Count() && !oddPlaces_; ++j)
            oddPlaces_ = ranges.GetItem(j).IsEmpty();
    }
    byPlace_ = std::make_unique<TMergedCellIndex>();
    byPlace_->Build(places);
    placeEntries_ = places.size();
    return true;
}

// Like EntriesNear, but for several areas, and it gives every position when some entry holds an
// empty range, so such an entry is not passed over on the strength of its bounds.
std::vector<int32_t> TDataValidationList::EntriesMeeting(const std::vector<TExcelRange>& areas) const
{
    std::vector<int32_t> found;
    if (!EnsurePlaces() || oddPlaces_) {
        for (int32_t i = 0; i < Count(); ++i)
            found.push_back(i);
        return found;
    }
    for (const TExcelRange& area : areas)
        byPlace_->VisitIntersecting(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol, [&](int32_t id) {
            if (const int32_t at = PositionOf(id); at >= 0)
                found.push_back(at);
        });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// An entry left without ranges stays in the list, so positions held by the caller remain valid.
// maybeEmpty_ is not set for it; the caller must pass its position to RemoveEmptyAt afterwards.
void TDataValidationList::CutAndAddRanges(int32_t index, const TExcelRange& area, const std::vector<TExcelRange>& pieces)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    TRangeValuesList& ranges = items_[static_cast<size_t>(index)]->Ranges;
    // Taken by value, because the ranges change before the comparison below.
    const TExcelRange before = ranges.Bounds();
    const bool cut = ranges.RemoveArea(area);
    for (const TExcelRange& p : pieces)
        ranges.Add(p);
    if (!cut && pieces.empty())
        return;
    NoteFormulaHolderChange();
    // Its base cell may have moved.
    ForgetReach(index);
    if (ranges.IsEmpty())
        return;
    for (const TExcelRange& p : pieces)
        oddPlaces_ = oddPlaces_ || p.IsEmpty();
    if (!ranges.Bounds().SameBounds(before))
        FilePlace(index);
}

// The positions must be ascending and without duplicates, as RemoveAt needs. If empty entries may
// also exist elsewhere, the whole list is searched instead.
void TDataValidationList::RemoveEmptyAt(const std::vector<int32_t>& positions)
{
    if (maybeEmpty_) {
        RemoveEmpty();
        return;
    }
    std::vector<int32_t> empty;
    for (const int32_t i : positions)
        if (i >= 0 && i < Count() && items_[static_cast<size_t>(i)]->Ranges.IsEmpty())
            empty.push_back(i);
    RemoveAt(empty);
}

// Moves, resizes or drops ranges as the edit demands, then removes entries left with none. Removal
// waits until the loop is over, since the positions in reached would otherwise shift. Entries are
// visited in ascending order, which gives emptied the order RemoveAt needs.
void TDataValidationList::FollowRangeEdit(const TRangeEdit& edit)
{
    const std::vector<TExcelRange> reach = EditReach(edit);
    const std::vector<int32_t> reached = EntriesMeeting(reach);
    std::vector<int32_t> emptied;
    bool changed = false;
    for (const int32_t i : reached) {
        TRangeValuesList& ranges = items_[static_cast<size_t>(i)]->Ranges;
        // Within an entry of many ranges, only those the edit reaches can
        // change; a list without an index by place is walked whole.
        std::vector<size_t> candidates;
        if (!ranges.MeetingByPlace(reach, candidates)) {
            candidates.resize(static_cast<size_t>(ranges.Count()));
            for (size_t j = 0; j < candidates.size(); ++j)
                candidates[j] = j;
        }
        struct TArrangedRange {
            size_t At;
            bool Kept;
            TExcelRange Range;
        };
        std::vector<TArrangedRange> arranged;
        for (const size_t j : candidates) {
            const TExcelRange& r = ranges.GetItem(static_cast<int32_t>(j));
            TExcelRange a = r;
            const bool kept = ArrangeRect(a, edit);
            // Only ranges that vanish or get new bounds are noted; if there are none, the entry's
            // list and caches stay as they are.
            if (!kept || !a.SameBounds(r))
                arranged.push_back({j, kept, a});
        }
        if (arranged.empty())
            continue;
        std::vector<TExcelRange> kept;
        kept.reserve(static_cast<size_t>(ranges.Count()));
        size_t next = 0;
        // Merges the changes back in the old order, which works only if arranged ascends by At.
        // With four ranges, 1 moved and 2 gone, the result is range 0, the moved range 1 and range
        // 3.
        for (int32_t j = 0; j < ranges.Count(); ++j) {
            if (next < arranged.size() && arranged[next].At == static_cast<size_t>(j)) {
                if (arranged[next].Kept)
                    kept.push_back(arranged[next].Range);
                ++next;
            } else {
                kept.push_back(ranges.GetItem(j));
            }
        }
        changed = true;
        ForgetReach(i);
        const TExcelRange before = ranges.Bounds();
        ranges.Clear();
        for (const TExcelRange& r : kept)
            ranges.Add(r);
        if (ranges.IsEmpty())
            emptied.push_back(i);
        else if (!ranges.Bounds().SameBounds(before))
            FilePlace(i);
    }
    // The formulas' base cells may have moved.
    if (changed)
        NoteFormulaHolderChange();
    if (maybeEmpty_)
        RemoveEmpty();
    else
        RemoveAt(emptied);
}

// Returns ascending positions of entries whose formulas may hold references. The list of ids is
// rebuilt when unknown or when it has grown too long from removed entries: with 20 entries, beyond
// 2 * 20 + 16 = 56 ids.
std::vector<int32_t> TDataValidationList::EntriesWithReferences() const
{
    if (!referringKnown_ || referring_.size() > 2 * items_.size() + PlaceIndexFrom) {
        referring_.clear();
        for (size_t i = 0; i < items_.size(); ++i)
            for (const auto* formula : {items_[i]->Formula1.get(), items_[i]->Formula2.get()})
                if (formula && formula->HoldsReferences()) {
                    referring_.push_back(ids_[i]);
                    break;
                }
        referringKnown_ = true;
    }
    std::vector<int32_t> at;
    at.reserve(referring_.size());
    for (const int32_t id : referring_)
        if (const int32_t i = PositionOf(id); i >= 0)
            at.push_back(i);
    return at;
}

// Marks the cached reach as unknown and queues the id to be read again. The queue must hold the id
// of every entry whose reach is not Bounded, because EntriesFormulasMayMeet finds those entries
// through it alone once the list is long enough for indexes.
void TDataValidationList::ForgetReach(int32_t position)
{
    TKeptReach& kept = reaches_[static_cast<size_t>(position)];
    // An unknown reach is already queued, so repeated changes add nothing.
    if (kept.State == TKeptReach::Unknown)
        return;
    kept = TKeptReach{};
    unsettled_.push_back(ids_[static_cast<size_t>(position)]);
    // Entries changed many times between edits: the list stays short.
    if (unsettled_.size() > 2 * items_.size() + PlaceIndexFrom)
        SettleReaches(nullptr);
}

// With a reader, works out each unknown reach in the queue. Bounded entries then leave the queue,
// while unbounded ones stay, as no rectangle could be filed for them.
void TDataValidationList::SettleReaches(const std::function<TFormulaReach(const TDataValidation&)>* read) const
{
    std::sort(unsettled_.begin(), unsettled_.end());
    unsettled_.erase(std::unique(unsettled_.begin(), unsettled_.end()), unsettled_.end());
    size_t left = 0;
    for (const int32_t id : unsettled_) {
        const int32_t at = PositionOf(id);
        if (at < 0)
            continue;
        const TDataValidation& entry = *items_[static_cast<size_t>(at)];
        TKeptReach& kept = reaches_[static_cast<size_t>(at)];
        if (kept.State == TKeptReach::Unknown && read) {
            kept.Refers = false;
            for (const auto* formula : {entry.Formula1.get(), entry.Formula2.get()})
                kept.Refers = kept.Refers || (formula && formula->HoldsReferences());
            kept.OddRanges = false;
            for (int32_t j = 0; j < entry.Ranges.Count() && !kept.OddRanges; ++j)
                kept.OddRanges = entry.Ranges.GetItem(j).IsEmpty();
            // The reader is called only if a formula holds references; otherwise the default reach
            // is taken and Refers keeps the entry out of the results.
            const TFormulaReach reach = kept.Refers ? (*read)(entry) : TFormulaReach{};
            kept.State = reach.Unbounded ? TKeptReach::Unbounded : TKeptReach::Bounded;
            kept.Area = reach.Area;
            if (byReach_ && kept.State == TKeptReach::Bounded && !kept.Area.IsEmpty()) {
                byReach_->Insert({kept.Area.FirstRow, kept.Area.FirstCol, kept.Area.LastRow, kept.Area.LastCol, id});
                // Counts outdated records too. Past the limit the index is dropped, and the next
                // search builds it from the current reaches.
                if (++reachEntries_ > 2 * items_.size() + PlaceIndexFrom)
                    byReach_.reset();
            }
        }
        if (kept.State != TKeptReach::Bounded)
            unsettled_[left++] = id;
    }
    unsettled_.resize(left);
}

// Finds entries whose formulas refer to something and whose reach, or whose own cells if the edit
// is on this sheet, may meet the areas. It first collects candidates that may be too many, then
// filters them by the current reach. The answer may still include too many entries, since bounds
// are compared rather than single ranges.
std::vector<int32_t>
TDataValidationList::EntriesFormulasMayMeet(const std::vector<TExcelRange>& areas, const TFormulaReachContext& context,
                                            const std::function<TFormulaReach(const TDataValidation&)>& read) const
{
    if (!(context == reachContext_)) {
        // Another book of sheets: which references name the sheet may differ.
        reachContext_ = context;
        byReach_.reset();
        reaches_.assign(items_.size(), TKeptReach{});
        unsettled_ = ids_;
    }
    // Must come before the candidates are gathered: afterwards the queue holds just the unbounded
    // entries, and an existing reach index has the new areas.
    SettleReaches(&read);
    const auto meets = [&areas](const TExcelRange& r) {
        return !r.IsEmpty() && std::any_of(areas.begin(), areas.end(), [&r](const TExcelRange& a) {
                   return a.Intersects(r.FirstRow, r.FirstCol, r.LastRow, r.LastCol);
               });
    };
    // An edit of another sheet leaves the entries' cells where they are.
    const bool cells = context.OwnSheet;
    std::vector<int32_t> candidates;
    if (!EnsurePlaces() || (cells && oddPlaces_)) {
        for (int32_t i = 0; i < Count(); ++i)
            candidates.push_back(i);
    } else {
        if (cells)
            candidates = EntriesMeeting(areas);
        // Unbounded reaches are not in the index, so they are added as candidates for any area.
        for (const int32_t id : unsettled_)
            if (const int32_t at = PositionOf(id); at >= 0)
                candidates.push_back(at);
        if (!byReach_) {
            std::vector<TMergedCellIndex::TItem> filed;
            for (size_t i = 0; i < items_.size(); ++i)
                if (const TKeptReach& kept = reaches_[i]; kept.State == TKeptReach::Bounded && !kept.Area.IsEmpty())
                    filed.push_back({kept.Area.FirstRow, kept.Area.FirstCol, kept.Area.LastRow, kept.Area.LastCol, ids_[i]});
            byReach_ = std::make_unique<TMergedCellIndex>();
            byReach_->Build(filed);
            reachEntries_ = filed.size();
        }
        for (const TExcelRange& a : areas)
            byReach_->VisitIntersecting(a.FirstRow, a.FirstCol, a.LastRow, a.LastCol, [&](int32_t id) {
                if (const int32_t at = PositionOf(id); at >= 0)
                    candidates.push_back(at);
            });
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    std::vector<int32_t> found;
    for (const int32_t at : candidates) {
        const TKeptReach& kept = reaches_[static_cast<size_t>(at)];
        // An entry without references is dropped even if its cells meet an area. An unbounded
        // reach always passes, and an empty range makes an entry pass when the edit is on this
        // sheet.
        if (kept.Refers && (kept.State != TKeptReach::Bounded || meets(kept.Area) ||
                            (cells && (kept.OddRanges || meets(items_[static_cast<size_t>(at)]->Ranges.Bounds())))))
            found.push_back(at);
    }
    return found;
}

// Adds the entry's current bounds to the index, if there is one. Needed after bounds change, or
// searches could miss the entry. Too many records, old ones included, drop the index.
void TDataValidationList::FilePlace(int32_t entry)
{
    if (!byPlace_)
        return;
    const TExcelRange& b = items_[static_cast<size_t>(entry)]->Ranges.Bounds();
    byPlace_->Insert({b.FirstRow, b.FirstCol, b.LastRow, b.LastCol, ids_[static_cast<size_t>(entry)]});
    if (++placeEntries_ > 2 * items_.size() + PlaceIndexFrom)
        byPlace_.reset();
}

// Requires a non-null entry. Keeps items_, ids_ and reaches_ the same length and ids_ ascending,
// but leaves the rule and place indexes to the caller.
void TDataValidationList::Append(std::unique_ptr<TDataValidation> entry)
{
    NoteFormulaHolderChange();
    // Ids run out only after two billion entries: number the list again.
    if (nextId_ == std::numeric_limits<int32_t>::max()) {
        DropIndexes();
        nextId_ = 0;
        for (int32_t& id : ids_)
            id = nextId_++;
        unsettled_ = ids_;
    }
    // Looked at before the entry is moved away. The new id is the highest, so adding it at the end
    // keeps referring_ sorted.
    if (referringKnown_ && ((entry->Formula1 && entry->Formula1->HoldsReferences()) ||
                            (entry->Formula2 && entry->Formula2->HoldsReferences())))
        referring_.push_back(nextId_);
    items_.push_back(std::move(entry));
    reaches_.emplace_back();
    unsettled_.push_back(nextId_);
    ids_.push_back(nextId_++);
}

// Relies on ids_ being strictly ascending. With ids 2, 5 and 9, id 5 gives position 1 and id 4
// gives -1.
int32_t TDataValidationList::PositionOf(int32_t id) const
{
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    return at != ids_.end() && *at == id ? static_cast<int32_t>(at - ids_.begin()) : -1;
}

// Positions must be ascending, unique and in range: they are matched in step with the walk, so one
// out of order would keep it and those after it from being removed. Removing 1 and 3 from five
// entries moves entry 2 to place 1 and entry 4 to place 2, then cuts the vectors to three.
void TDataValidationList::RemoveAt(const std::vector<int32_t>& places)
{
    if (places.empty())
        return;
    NoteFormulaHolderChange();
    size_t kept = static_cast<size_t>(places.front()), next = 0;
    for (size_t i = kept; i < items_.size(); ++i) {
        if (next < places.size() && static_cast<size_t>(places[next]) == i) {
            ++next;
            continue;
        }
        items_[kept] = std::move(items_[i]);
        ids_[kept] = ids_[i];
        reaches_[kept] = reaches_[i];
        ++kept;
    }
    items_.resize(kept);
    ids_.resize(kept);
    reaches_.resize(kept);
    // The ids of entries gone stay on file until too many do.
    if (placeEntries_ > 2 * items_.size() + PlaceIndexFrom)
        byPlace_.reset();
    if (ruleEntries_ > 2 * items_.size() + PlaceIndexFrom)
        byRuleValid_ = false;
}

// For use before renumbering, as the indexes hold old ids. It leaves the queue empty while the
// reaches are unknown, so the caller must refill unsettled_ with the new ids.
void TDataValidationList::DropIndexes()
{
    byRuleValid_ = false;
    byPlace_.reset();
    referringKnown_ = false;
    byReach_.reset();
    // The ids are numbered again: every reach is read again.
    unsettled_.clear();
    reaches_.assign(items_.size(), TKeptReach{});
}

// Returns the position of an entry with the same rule, or -1. Buckets may hold ids of removed
// entries, which PositionOf filters out, and unequal rules with the same hash, which SameRule
// rejects.
int32_t TDataValidationList::FindSameRule(const TDataValidation& built)
{
    if (!byRuleValid_) {
        byRule_.clear();
        for (size_t i = 0; i < items_.size(); ++i)
            byRule_[items_[i]->RuleHash()].push_back(ids_[i]);
        ruleEntries_ = items_.size();
        byRuleValid_ = true;
    }
    const auto found = byRule_.find(built.RuleHash());
    if (found != byRule_.end())
        for (const int32_t id : found->second)
            if (const int32_t i = PositionOf(id); i >= 0 && items_[static_cast<size_t>(i)]->SameRule(built))
                return i;
    return -1;
}

// Keeps the record bytes as read, so fields without an accessor here are preserved. Bytes after
// the first DvalBytes are ignored.
void TDataValidationList::LoadDval(TByteSpan body)
{
    TByteReader reader(body);
    TByteSpan bytes = reader.ReadBytes(DvalBytes);
    std::array<uint8_t, DvalBytes> data{};
    std::copy(bytes.begin(), bytes.end(), data.begin());
    dval_ = data;
}

// Adds the entry as it is, with its own ranges: no overlap is cleared and no equal rule is joined.
// The rule and place indexes are dropped, so a run of calls costs one rebuild at the next search.
// A null entry gives -1.
int32_t TDataValidationList::Add(std::unique_ptr<TDataValidation> entry)
{
    if (!entry)
        return -1;
    byRuleValid_ = false;
    byPlace_.reset();
    maybeEmpty_ = maybeEmpty_ || entry->Ranges.IsEmpty();
    NoteFormulas(*entry);
    Append(std::move(entry));
    return Count() - 1;
}

// Clears the range from existing entries first, so the new rule replaces the old ones there. The
// range then joins an entry with the same rule or gets an entry of its own; ranges already in
// built are discarded.
void TDataValidationList::AddValidation(const TExcelRange& range, std::unique_ptr<TDataValidation> built,
                                        bool clearEmpty)
{
    if (!built)
        return;
    ClearRange(range, clearEmpty);
    if (const int32_t same = FindSameRule(*built); same >= 0) {
        TRangeValuesList& ranges = items_[static_cast<size_t>(same)]->Ranges;
        const TExcelRange before = ranges.Bounds();
        ranges.AddMerged(range);
        ForgetReach(same);
        if (!ranges.Bounds().SameBounds(before))
            FilePlace(same);
        return;
    }
    EnsureDval();
    built->Ranges.Clear();
    built->Ranges.AddMerged(range);
    NoteFormulas(*built);
    // Taken before built is moved into the list, where the local pointer becomes null.
    const size_t hash = built->RuleHash();
    Append(std::move(built));
    if (byRuleValid_) {
        byRule_[hash].push_back(ids_.back());
        ++ruleEntries_;
    }
    FilePlace(Count() - 1);
}

// Cuts the range out of the entries and removes those left without cells. With clearEmpty, an
// emptied list also loses its dval_ block, including the window position.
void TDataValidationList::ClearRange(const TExcelRange& range, bool clearEmpty)
{
    std::vector<int32_t> emptied;
    for (const int32_t i : EntriesNear(range)) {
        TRangeValuesList& ranges = items_[static_cast<size_t>(i)]->Ranges;
        if (!ranges.RemoveArea(range))
            continue;
        ForgetReach(i);
        if (ranges.IsEmpty())
            emptied.push_back(i);
    }
    // Only the entries this range emptied are looked for, unless others
    // may be empty too.
    if (maybeEmpty_)
        RemoveEmpty();
    else
        RemoveAt(emptied);
    if (clearEmpty && items_.empty())
        dval_.reset();
}

void TDataValidationList::Clear()
{
    NoteFormulaHolderChange();
    items_.clear();
    ids_.clear();
    reaches_.clear();
    unsettled_.clear();
    byReach_.reset();
    byPlace_.reset();
    dval_.reset();
    byRuleValid_ = false;
    namesSheets_ = -1;
    referringKnown_ = false;
}

// Walks the whole list, after which maybeEmpty_ can be lowered and later removals need to look
// only at entries they emptied themselves.
void TDataValidationList::RemoveEmpty()
{
    NoteFormulaHolderChange();
    std::vector<int32_t> empty;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Ranges.IsEmpty())
            empty.push_back(static_cast<int32_t>(i));
    RemoveAt(empty);
    maybeEmpty_ = false;
}

// If several entries hold the cell, the one with the lowest position wins. range may be null; it
// is written only on a hit.
int32_t TDataValidationList::FindAt(int32_t row, int32_t col, TXlsCellRange* range) const
{
    // Only entries whose bounds hold the cell are asked, lowest first.
    for (const int32_t i : EntriesNear(TExcelRange(row, row, col, col))) {
        const TXlsCellRange found = items_[static_cast<size_t>(i)]->ContainsCell(row, col);
        if (!found.IsNull()) {
            if (range)
                *range = found;
            return i;
        }
    }
    return -1;
}

// Counts entries, not ranges: a rule with three ranges in the area counts once.
int32_t TDataValidationList::CountInRange(const TExcelRange& area) const
{
    return static_cast<int32_t>(
        std::count_if(items_.begin(), items_.end(), [&](const auto& item) { return item->Ranges.Meets(area); }));
}

int32_t TDataValidationList::CountOtherSheetLists() const
{
    return static_cast<int32_t>(
        std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item->UsesOtherSheets(); }));
}

// A new block is zero up to byte 10 and 0xFF from there on, the same filling ResetDropDownObject
// writes.
std::array<uint8_t, TDataValidationList::DvalBytes>& TDataValidationList::EnsureDval()
{
    if (!dval_) {
        std::array<uint8_t, DvalBytes> data{};
        // No drop-down object yet.
        for (size_t i = 10; i < DvalBytes; ++i)
            data[i] = 0xFF;
        dval_ = data;
    }
    return *dval_;
}

int32_t TDataValidationList::GetWindowLeft() const { return dval_ ? static_cast<int32_t>(TByteReader::Load32(dval_->data() + 2)) : 0; }

int32_t TDataValidationList::GetWindowTop() const { return dval_ ? static_cast<int32_t>(TByteReader::Load32(dval_->data() + 6)) : 0; }

// Writes four bytes, lowest first, though only values up to 65535 are accepted: 300 becomes 2C 01
// 00 00. The check comes first, so a refused value does not create the block.
void TDataValidationList::SetDvalWord(size_t offset, int32_t value)
{
    if (value < 0 || value > 0xFFFF)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"xyWindow", value, 0, 0xFFFF});
    auto& data = EnsureDval();
    for (size_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

void TDataValidationList::SetWindowLeft(int32_t value) { SetDvalWord(2, value); }

void TDataValidationList::SetWindowTop(int32_t value) { SetDvalWord(6, value); }

bool TDataValidationList::GetInputBoxClosed() const { return dval_ && ((*dval_)[0] & 1) != 0; }

// Changes bit 0 alone and keeps the other bits of the byte. The block is created even when the
// value is false.
void TDataValidationList::SetInputBoxClosed(bool value)
{
    auto& data = EnsureDval();
    data[0] = static_cast<uint8_t>(value ? (data[0] | 1) : (data[0] & ~1));
}

// Does nothing without a block, since EnsureDval creates one with these bytes already at 0xFF.
void TDataValidationList::ResetDropDownObject()
{
    if (!dval_)
        return;
    auto& data = *dval_;
    for (size_t i = 10; i < DvalBytes; ++i)
        data[i] = 0xFF;
}

// Appends clones after the entries already present, while the dval_ block is replaced. Copying a
// list into itself is refused: Append would grow the very vector being walked.
void TDataValidationList::CopyFrom(const TDataValidationList& other)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    dval_ = other.dval_;
    byRuleValid_ = false;
    byPlace_.reset();
    // The other list may hold empty entries, and Append does not check for them, so the next
    // removal searches the whole list.
    maybeEmpty_ = true;
    namesSheets_ = -1;
    for (const auto& item : other.items_)
        Append(item->Clone());
}

} // namespace zv
