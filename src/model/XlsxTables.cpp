/*
 * Keeps the tables of a sheet and a workbook-wide map of tables by display name. A list owns its
 * tables and answers which of them hold a cell or meet some areas: by a plain walk up to eight
 * tables, beyond that through indexes made again when a change counter has moved. The cache holds
 * bare pointers, so a table has to leave the cache before its list frees it. Filing a table makes
 * its name unique, then enters it under one key in both the map and the name families, which must
 * stay in step.
 */
#include "model/XlsxTables.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "model/CellRectIndex.h"
#include "model/MergedCellIndex.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// Moves whenever a table's place or a list's order changes anywhere: the
// lists' indexes of places hold while it stays.
std::atomic<uint64_t> tablePlaceChanges{0};

} // namespace


namespace {

int32_t CompareNames(std::u16string_view a, std::u16string_view b)
{
    return GetOrdinalIgnoreCaseComparer().Compare(a, b);
}

bool IsDecimalDigit(char16_t c)
{
    // ASCII digits and the other blocks of ten decimal digits of the BMP
    // that names may carry (Arabic-Indic, Devanagari, full-width ...).
    if (c >= u'0' && c <= u'9')
        return true;
    static constexpr char16_t zeros[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                         0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040,
                                         0x17E0, 0x1810, 0xFF10};
    for (char16_t z : zeros)
        if (c >= z && c <= z + 9)
            return true;
    return false;
}

// Uses the same blocks as IsDecimalDigit, and the two arrays must stay equal: a digit known only
// to the other function would count as 0 here. Example: 0x0665 lies in the block from 0x0660 and
// gives 5.
int32_t DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    static constexpr char16_t zeros[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                         0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040,
                                         0x17E0, 0x1810, 0xFF10};
    for (char16_t z : zeros)
        if (c >= z && c <= z + 9)
            return c - z;
    return 0;
}

std::u16string DecimalText(int64_t n)
{
    const std::string s = std::to_string(n);
    // std::to_string writes ASCII only, so widening char by char is a correct conversion.
    return std::u16string(s.begin(), s.end());
}

// A checker that always answers "taken" must not hold the load forever.
constexpr int64_t MaxNameTries = 1000000;

} // namespace

// --- Table -------------------------------------------------------------------------

void TXlsxTable::SetRange(const TXlsCellRange& range)
{
    // Relaxed order is enough because the counter is only compared for equality; it does not
    // publish the fields written below to another thread.
    tablePlaceChanges.fetch_add(1, std::memory_order_relaxed);
    FirstRow = range.Top;
    FirstCol = range.Left;
    LastRow = range.Bottom;
    LastCol = range.Right;
}

TXlsCellRange TXlsxTable::GetRange() const { return TXlsCellRange::Create(FirstRow, FirstCol, LastRow, LastCol); }

// --- Table list ----------------------------------------------------------------------

int32_t TXlsxTableList::Add(std::unique_ptr<TXlsxTable> table)
{
    tablePlaceChanges.fetch_add(1, std::memory_order_relaxed);
    NoteFormulaHolderChange();
    items_.push_back(std::move(table));
    return Count() - 1;
}

const TXlsxTable& TXlsxTableList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

TXlsxTable& TXlsxTableList::EditItem(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    NoteFormulaHolderChange();
    return *items_[static_cast<size_t>(index)];
}

const TXlsxTable* TXlsxTableList::WalkAtCell(int32_t row, int32_t col) const
{
    for (const auto& t : items_)
        if (t->HasCell(row, col))
            return t.get();
    return nullptr;
}

const TXlsxTable* TXlsxTableList::FindAtCell(int32_t row, int32_t col) const
{
    constexpr size_t FewTables = 8;
    if (items_.size() <= FewTables)
        return WalkAtCell(row, col);
    // Created at the first question past the limit, so short lists never carry an index.
    if (!cellIndex_)
        cellIndex_ = std::make_shared<TLazyCellRectIndex>();
    const auto places = [this] {
        std::vector<TCellRectIndex::TRect> rects;
        rects.reserve(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            const TXlsxTable& t = *items_[i];
            // The order here is rows first, then columns, unlike the items built in Meeting. The
            // position in items_ travels along as the number to get back.
            rects.push_back({t.FirstRow, t.LastRow, t.FirstCol, t.LastCol, static_cast<uint32_t>(i)});
        }
        return rects;
    };
    return cellIndex_->Answer(
        FormulaHolderChanges(), items_.size(), places,
        [&](const TCellRectIndex& index) -> const TXlsxTable* {
            const uint32_t at = index.FirstAt(row, col);
            // A number at or past the count means that no table holds the cell.
            return at < items_.size() ? items_[at].get() : nullptr;
        },
        [&] { return WalkAtCell(row, col); });
}

// Tables are told apart by address, not by name. On success the erase frees the table, so the
// caller's reference dangles afterwards; on a miss no counter moves.
bool TXlsxTableList::Remove(const TXlsxTable& table)
{
    // Looked for from both ends at once: tables deleted in the order they
    // were added, or the other way round, are found at the first step.
    for (size_t front = 0, back = items_.size(); front < back; ++front) {
        // The loop condition keeps back above front here, so this cannot pass below zero. With
        // five tables the pairs looked at are 0 and 4, 1 and 3, then 2 alone.
        --back;
        const size_t at = items_[front].get() == &table ? front : items_[back].get() == &table ? back : items_.size();
        if (at < items_.size()) {
            NoteFormulaHolderChange();
            tablePlaceChanges.fetch_add(1, std::memory_order_relaxed);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        }
    }
    return false;
}

std::vector<int32_t> TXlsxTableList::Meeting(const std::vector<TExcelRange>& areas) const
{
    constexpr size_t FewTables = 8;
    std::vector<int32_t> found;
    if (items_.size() <= FewTables) {
        for (size_t i = 0; i < items_.size(); ++i) {
            const TXlsxTable& t = *items_[i];
            if (std::any_of(areas.begin(), areas.end(), [&t](const TExcelRange& a) {
                    return t.Intersects(a.FirstRow, a.FirstCol, a.LastRow, a.LastCol);
                }))
                found.push_back(static_cast<int32_t>(i));
        }
        return found;
    }
    // One counter serves the lists of all workbooks, so a change elsewhere costs a needless
    // rebuild but never leaves a moved table unnoticed.
    const uint64_t stamp = tablePlaceChanges.load(std::memory_order_relaxed);
    if (!placeIndex_ || placeStamp_ != stamp || placeCount_ != items_.size()) {
        std::vector<TMergedCellIndex::TItem> places;
        places.reserve(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            const TXlsxTable& t = *items_[i];
            places.push_back({t.FirstRow, t.FirstCol, t.LastRow, t.LastCol, static_cast<int32_t>(i)});
        }
        placeIndex_ = std::make_shared<TMergedCellIndex>();
        placeIndex_->Build(places);
        placeStamp_ = stamp;
        placeCount_ = items_.size();
    }
    for (const TExcelRange& a : areas)
        placeIndex_->VisitIntersecting(a.FirstRow, a.FirstCol, a.LastRow, a.LastCol,
                                       [&found](int32_t at) { found.push_back(at); });
    // A table meeting two areas is reported twice, and the index promises no order; sorting brings
    // equal positions together for unique and gives the ascending result.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::u16string TXlsxTableList::GetTableNameAtCell(int32_t row, int32_t col) const
{
    const TXlsxTable* t = FindAtCell(row, col);
    return t ? t->Name : std::u16string();
}

// --- Cache ---------------------------------------------------------------------------

bool TXlsxTableCache::TNameLess::operator()(std::u16string_view a, std::u16string_view b) const
{
    return CompareNames(a, b) < 0;
}

void TXlsxTableCache::Add(TXlsxTable& table, TNameChecker checker, void* context)
{
    // The name is settled before filing because it becomes the key. Name is overwritten with it,
    // so both names agree from here on.
    table.DisplayName = MakeUniqueName(table.DisplayName, checker, context);
    table.Name = table.DisplayName;
    // The name was just found free, so a refusal means the map is out of order. Raising before the
    // next line keeps the families from counting an entry the map lacks.
    if (!items_.emplace(table.DisplayName, &table).second)
        RaiseIndexOutOfBounds();
    families_.Add(table.DisplayName);
    // Keeps NextTableId above the ids filed so far. Removing a table does not lower it, so a freed
    // id is not handed out again.
    if (table.Id > maxId_)
        maxId_ = table.Id;
}

bool TXlsxTableCache::TryGetTable(std::u16string_view name, const TXlsxTable*& table) const
{
    const auto found = items_.find(name);
    // A miss also clears the caller's pointer, so it never keeps an earlier table.
    table = found != items_.end() ? found->second : nullptr;
    return table != nullptr;
}

TXlsxTable* TXlsxTableCache::EditTable(std::u16string_view name)
{
    const auto found = items_.find(name);
    if (found == items_.end())
        return nullptr;
    NoteFormulaHolderChange();
    return found->second;
}

void TXlsxTableCache::RemoveTables(const TXlsxTableList& tables)
{
    if (tables.Count() == 0)
        return;
    // The addresses are gathered first, so one walk over the map is enough, and tables are found
    // even if their display name no longer equals their key.
    std::unordered_set<const TXlsxTable*> going;
    for (int32_t i = 0; i < tables.Count(); ++i)
        going.insert(&tables.GetItem(i));
    for (auto at = items_.begin(); at != items_.end();)
        at = going.contains(at->second) ? Forget(at) : std::next(at);
}

TXlsxTableCache::TItems::iterator TXlsxTableCache::Forget(TItems::iterator entry)
{
    // Has to come before the erase, which destroys the key that entry->first refers to. The
    // iterator returned lets callers erase while walking.
    families_.Remove(entry->first);
    return items_.erase(entry);
}

void TXlsxTableCache::Remove(const TXlsxTable& table)
{
    // Filed under its display name: one step of the tree. A table renamed
    // behind the cache's back is looked for over the whole.
    if (const auto found = items_.find(table.DisplayName); found != items_.end() && found->second == &table) {
        Forget(found);
        return;
    }
    for (auto at = items_.begin(); at != items_.end();)
        at = at->second == &table ? Forget(at) : std::next(at);
}

TGuid TXlsxTableCache::GetTableSheetGuid(std::u16string_view name) const
{
    const TXlsxTable* table = nullptr;
    if (!TryGetTable(name, table))
        RaiseZuraVezError(ZvErr::TableNotFound, {std::u16string(name)});
    return table->SheetGuid;
}

// Table12 gives Table and 12, Table gives Table and 1, and 2024 gives an empty text and 2024.
// Leading zeros are lost: Table007 gives Table and 7.
std::pair<std::u16string, int64_t> TXlsxTableCache::SplitTrailingNumber(std::u16string_view text)
{
    if (text.empty())
        return {std::u16string(), 0};
    size_t start = text.size();
    while (start > 0 && IsDecimalDigit(text[start - 1]))
        --start;
    if (start == text.size())
        return {std::u16string(text), 1};
    int64_t n = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const int32_t d = DigitValue(text[i]);
        // Tests before multiplying, since signed overflow is undefined. With n at
        // 922337203685477580 a digit 7 still fits and gives the greatest int64_t, while 8 raises
        // the error.
        if (n > (std::numeric_limits<int64_t>::max() - d) / 10)
            RaiseZuraVezError(ZvErr::ParameterOutOfRange,
                              {std::u16string(u"name"), std::u16string(text.substr(start)), int64_t{0},
                               std::numeric_limits<int64_t>::max()});
        n = n * 10 + d;
    }
    return {std::u16string(text.substr(0, start)), n};
}

std::u16string TXlsxTableCache::NextInFamily(std::u16string_view candidate, TItems::const_iterator found,
                                             TNameChecker checker, void* context) const
{
    // The next number after the greatest of the stretch of the family that
    // holds the name, in the names' order: a name of another family may sit
    // between two of this one (Table1x between Table1 and Table2), so the
    // number can be held already. Count on until it is free.
    const std::u16string base = TTableNameFamilies::Split(candidate).first;
    int64_t max = families_.StretchMost(found->first);
    int64_t tries = 0;
    // The second condition keeps max + 1 below from overflowing.
    while (tries < MaxNameTries && max < std::numeric_limits<int64_t>::max()) {
        // A run of held names of the family is passed in one step; each of
        // its numbers still counts as a try.
        if (const int64_t held = families_.LastHeldFrom(base, max + 1) - max; held > 0) {
            if (held >= MaxNameTries - tries)
                break;
            tries += held;
            max += held;
            continue;
        }
        std::u16string next = base + DecimalText(max + 1);
        // The map decides whether the name is free, whatever the families say, and the checker is
        // asked only about names the cache does not hold.
        if (!Contains(next) && !(checker && checker(context, next)))
            return next;
        ++max;
        ++tries;
    }
    RaiseZuraVezError(ZvErr::TableNotFound, {base});
}

// A name free in the cache and unknown to the checker comes back unchanged. One held by the cache
// goes to NextInFamily; one only the checker reports gets a number appended.
std::u16string TXlsxTableCache::MakeUniqueName(std::u16string_view name, TNameChecker checker, void* context) const
{
    std::u16string candidate(name);
    for (int64_t tries = 0; tries < MaxNameTries; ++tries) {
        if (const auto found = items_.find(candidate); found != items_.end())
            return NextInFamily(candidate, found, checker, context);
        if (!checker || !checker(context, candidate))
            return candidate;
        int64_t k = 1;
        // The number follows the whole name, so Table1 becomes Table11, not Table2. If the checker
        // reports Sales and Sales1, k stops at 2 and the candidate is Sales2.
        while (k < MaxNameTries && checker(context, std::u16string(name) + DecimalText(k)))
            ++k;
        candidate = std::u16string(name) + DecimalText(k);
        // The loop above asked only the checker. If the cache holds the candidate, the next round
        // finds it and counts on within its family. The checker cannot be null here, as that case
        // returned above.
        if (!Contains(candidate) && !checker(context, candidate))
            return candidate;
    }
    RaiseZuraVezError(ZvErr::TableNotFound, {std::u16string(name)});
}

} // namespace zv
