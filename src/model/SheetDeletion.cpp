#include "model/SheetDeletion.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/ByteArray.h"
#include "model/RecordBody.h"

namespace zv {

namespace {

constexpr int32_t IdName = 0x0018;
constexpr int32_t IdExternSheet = 0x0017;
constexpr int32_t IdSupBook = 0x01AE;
constexpr uint16_t kSelfSupBookMarker = 0x0401;
// Sheet values of an EXTERNSHEET entry that name no sheet of the book.
constexpr int32_t NoSheetValue = 0xFFFE;
constexpr int32_t DeletedSheetValue = 0xFFFF;
// The highest sheet index a reference may hold.
constexpr int32_t MaxSheetValue = 65530;
// NAME: the 1-based sheet of a sheet-level name, 0 for the workbook.
constexpr int32_t NameSheetOffset = 8;

bool IsOwnSupBook(const TxBaseRecord& record)
{
    return record.Id == IdSupBook && record.GetDataSize() == 4 && record.GetWord(2) == kSelfSupBookMarker;
}

// The entries of one EXTERNSHEET body on this workbook's SUPBOOKs, each
// sheet span passed to arrange (false: the span reads as deleted); false
// when the body is too short.
template <class Arrange>
bool ArrangeExternSheetBody(std::vector<uint8_t>& body, const std::vector<bool>& ownBooks, Arrange arrange)
{
    if (body.size() < 2)
        return false;
    const size_t entries = GetUInt16At(body, 0);
    if (entries * 6 > body.size() - 2)
        return false;
    for (size_t i = 0, at = 2; i < entries; ++i, at += 6) {
        const size_t book = GetUInt16At(body, at);
        int32_t from = GetUInt16At(body, at + 2);
        int32_t to = GetUInt16At(body, at + 4);
        if (book >= ownBooks.size() || !ownBooks[book] || from >= NoSheetValue || to >= NoSheetValue)
            continue;
        if (!arrange(from, to))
            from = to = DeletedSheetValue;
        SetUInt16At(body, at + 2, static_cast<uint16_t>(from));
        SetUInt16At(body, at + 4, static_cast<uint16_t>(to));
    }
    return true;
}

// The own SUPBOOK's sheet count moves by delta, then every EXTERNSHEET entry
// on it is arranged.
template <class Arrange>
void ArrangeReferences(TMiscRecordList& references, int32_t delta, Arrange arrange)
{
    std::vector<bool> ownBooks;
    for (int32_t i = 0; i < references.Count(); ++i) {
        auto* record = dynamic_cast<TxBaseRecord*>(references.GetItem(i));
        if (!record || record->Id != IdSupBook)
            continue;
        const bool own = IsOwnSupBook(*record);
        ownBooks.push_back(own);
        if (own)
            record->SetWord(0, static_cast<uint16_t>(std::clamp(record->GetWord(0) + delta, 0, MaxSheetValue)));
    }
    for (int32_t i = 0; i < references.Count(); ++i) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(references.GetItem(i));
        if (!record || record->Id != IdExternSheet)
            continue;
        std::vector<uint8_t> body = JoinedRecordBody(*record);
        // The entries may run on in CONTINUE records: the arranged ones go
        // into one body.
        if (ArrangeExternSheetBody(body, ownBooks, arrange))
            references.SetItem(i, MakeRecord<TxBaseRecord>(IdExternSheet, std::move(body)));
    }
}

// A sheet index at or after position, moved by count; -1 past the last
// sheet a reference may name (an index no workbook holds, left by a damaged
// file).
int32_t SheetAfterInsertion(int32_t sheet, int32_t position, int32_t count)
{
    if (sheet < position)
        return sheet;
    return sheet + count > MaxSheetValue ? -1 : sheet + count;
}

// The 1-based sheet of every sheet-level NAME record through move; a record
// too short for its sheet is left alone.
template <class Move>
void ArrangeNameSheets(TMiscRecordList& names, Move move)
{
    for (const auto& item : names) {
        auto* record = dynamic_cast<TxBaseRecord*>(item.get());
        if (!record || record->Id != IdName || record->GetDataSize() < NameSheetOffset + 2)
            continue;
        const int32_t sheet = record->GetWord(NameSheetOffset);
        const int32_t moved = move(sheet);
        if (moved != sheet)
            record->SetWord(NameSheetOffset, static_cast<uint16_t>(moved));
    }
}

// The 1-based sheet of a sheet-level NAME record; 0 for a workbook name or
// any other record.
int32_t ScopedNameSheet(const TBaseRecord* item)
{
    const auto* record = dynamic_cast<const TxBaseRecord*>(item);
    if (!record || record->Id != IdName || record->GetDataSize() < NameSheetOffset + 2)
        return 0;
    return record->GetWord(NameSheetOffset);
}

// The names filed under each sheet after the one given (1-based) through
// move, the gone ones dropped from their lists; a name whose sheet is not
// the one it is filed under (changed behind the index) moves by what it
// holds and sets stale. Answers the records visited.
template <class Move>
size_t ArrangeIndexedNames(TMiscRecordList& names, std::vector<std::vector<size_t>>& bySheet, size_t after,
                           bool& stale, Move move)
{
    size_t visited = 0;
    for (size_t s = after + 1; s < bySheet.size(); ++s)
        std::erase_if(bySheet[s], [&](size_t slot) {
            ++visited;
            TBaseRecord* item = names.AtSlot(slot);
            const int32_t sheet = ScopedNameSheet(item);
            if (sheet == 0)
                return true;
            stale = stale || sheet != static_cast<int32_t>(s);
            if (const int32_t moved = move(sheet); moved != sheet)
                static_cast<TxBaseRecord*>(item)->SetWord(NameSheetOffset, static_cast<uint16_t>(moved));
            return false;
        });
    return visited;
}

} // namespace

int32_t SheetAfterDeletion(int32_t sheet, int32_t first, int32_t count)
{
    if (sheet < first)
        return sheet;
    return sheet < first + count ? -1 : sheet - count;
}

bool SheetSpanAfterDeletion(int32_t& firstSheet, int32_t& lastSheet, int32_t first, int32_t count)
{
    int32_t from = SheetAfterDeletion(firstSheet, first, count);
    int32_t to = SheetAfterDeletion(lastSheet, first, count);
    if (lastSheet > firstSheet) {
        if (from < 0 && to >= 0)
            from = first;
        if (to < 0 && from >= 0)
            to = first - 1;
    }
    if (from < 0 || to < 0 || to < from)
        return false;
    firstSheet = from;
    lastSheet = to;
    return true;
}

void DeleteSheetsInReferences(TMiscRecordList& references, int32_t first, int32_t count)
{
    if (count <= 0)
        return;
    ArrangeReferences(references, -count,
                      [&](int32_t& from, int32_t& to) { return SheetSpanAfterDeletion(from, to, first, count); });
}

void InsertSheetsInReferences(TMiscRecordList& references, int32_t position, int32_t count)
{
    if (count <= 0)
        return;
    ArrangeReferences(references, count, [&](int32_t& from, int32_t& to) {
        from = SheetAfterInsertion(from, position, count);
        to = SheetAfterInsertion(to, position, count);
        return from >= 0 && to >= 0;
    });
}

void DeleteSheetsInNames(TMiscRecordList& names, int32_t first, int32_t count)
{
    if (count <= 0)
        return;
    ArrangeNameSheets(names, [&](int32_t sheet) {
        if (sheet <= first)
            return sheet;
        return sheet > first + count ? sheet - count : 0;
    });
}

void InsertSheetsInNames(TMiscRecordList& names, int32_t position, int32_t count)
{
    if (count <= 0)
        return;
    ArrangeNameSheets(names, [&](int32_t sheet) {
        const int32_t moved = SheetAfterInsertion(sheet, position + 1, count);
        return moved < 0 ? sheet : moved;
    });
}

// --- Names by sheet -------------------------------------------------------

void TNameSheetIndex::CatchUp(const TMiscRecordList& names)
{
    const size_t end = names.SlotOf(names.Count());
    if (list_ != &names || layout_ != names.SlotLayout() || end < covered_) {
        list_ = &names;
        layout_ = names.SlotLayout();
        covered_ = 0;
        bySheet_.clear();
    }
    for (size_t slot = covered_; slot < end; ++slot)
        if (const int32_t sheet = ScopedNameSheet(names.AtSlot(slot)); sheet > 0) {
            if (static_cast<size_t>(sheet) >= bySheet_.size())
                bySheet_.resize(static_cast<size_t>(sheet) + 1);
            bySheet_[static_cast<size_t>(sheet)].push_back(slot);
        }
    covered_ = end;
}

size_t TNameSheetIndex::DeleteSheets(TMiscRecordList& names, int32_t first, int32_t count)
{
    if (count <= 0 || first < 0)
        return 0;
    CatchUp(names);
    bool stale = false;
    const size_t visited = ArrangeIndexedNames(names, bySheet_, static_cast<size_t>(first), stale, [&](int32_t sheet) {
        if (sheet <= first)
            return sheet;
        return sheet > first + count ? sheet - count : 0;
    });
    // The deleted sheets' names became the workbook's; the later lists move down.
    const size_t from = std::min(static_cast<size_t>(first) + 1, bySheet_.size());
    const size_t to = std::min(static_cast<size_t>(first) + 1 + static_cast<size_t>(count), bySheet_.size());
    bySheet_.erase(bySheet_.begin() + static_cast<std::ptrdiff_t>(from), bySheet_.begin() + static_cast<std::ptrdiff_t>(to));
    if (stale)
        list_ = nullptr;
    return visited;
}

size_t TNameSheetIndex::InsertSheets(TMiscRecordList& names, int32_t position, int32_t count)
{
    if (count <= 0 || position < 0)
        return 0;
    CatchUp(names);
    bool stale = false;
    const auto move = [&](int32_t sheet) {
        const int32_t moved = SheetAfterInsertion(sheet, position + 1, count);
        return moved < 0 ? sheet : moved;
    };
    const size_t visited = ArrangeIndexedNames(names, bySheet_, static_cast<size_t>(position), stale, move);
    const auto after = static_cast<size_t>(position) + 1;
    if (after < bySheet_.size()) {
        // Names pushed past the last sheet a reference may name keep theirs.
        std::vector<std::pair<size_t, std::vector<size_t>>> staying;
        for (size_t s = std::max(after, static_cast<size_t>(std::max(MaxSheetValue - count + 1, 0)));
             s < bySheet_.size(); ++s)
            if (!bySheet_[s].empty())
                staying.emplace_back(s, std::move(bySheet_[s]));
        bySheet_.insert(bySheet_.begin() + static_cast<std::ptrdiff_t>(after), static_cast<size_t>(count), {});
        for (auto& [sheet, slots] : staying) {
            bySheet_[sheet + static_cast<size_t>(count)].clear();
            bySheet_[sheet].insert(bySheet_[sheet].end(), slots.begin(), slots.end());
        }
    }
    if (stale)
        list_ = nullptr;
    return visited;
}

// --- Extern sheets by their last sheet -------------------------------------

void TExternSheetIndex::File(int32_t first, int32_t last, TPlace place)
{
    if (first > last) {
        reversed_.push_back(place);
        return;
    }
    const auto at = static_cast<size_t>(last);
    if (at >= byLast_.size())
        byLast_.resize(at + 1);
    byLast_[at].push_back(place);
}

void TExternSheetIndex::CatchUp(TMiscRecordList& references)
{
    const size_t end = references.SlotOf(references.Count());
    if (list_ == &references && layout_ == references.SlotLayout() && slots_ == end &&
        count_ == static_cast<size_t>(references.Count()))
        return;
    // An EXTERNSHEET run on in CONTINUE records (or of a kind of its own)
    // becomes one plain record, whose entries are then edited in place.
    for (int32_t i = 0; i < references.Count(); ++i) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(references.GetItem(i));
        if (!record || record->Id != IdExternSheet || (!record->GetContinue() && typeid(*record) == typeid(TxBaseRecord)))
            continue;
        std::vector<uint8_t> body = JoinedRecordBody(*record);
        if (body.size() >= 2 && static_cast<size_t>(GetUInt16At(body, 0)) * 6 <= body.size() - 2)
            references.SetItem(i, MakeRecord<TxBaseRecord>(IdExternSheet, std::move(body)));
    }
    list_ = &references;
    layout_ = references.SlotLayout();
    slots_ = references.SlotOf(references.Count());
    count_ = static_cast<size_t>(references.Count());
    Read(references);
}

void TExternSheetIndex::Read(const TMiscRecordList& references)
{
    ownSupBooks_.clear();
    byLast_.clear();
    reversed_.clear();
    std::vector<bool> ownBooks;
    for (size_t slot = 0; slot < slots_; ++slot) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(references.AtSlot(slot));
        if (!record || record->Id != IdSupBook)
            continue;
        ownBooks.push_back(IsOwnSupBook(*record));
        if (ownBooks.back())
            ownSupBooks_.push_back(slot);
    }
    for (size_t slot = 0; slot < slots_; ++slot) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(references.AtSlot(slot));
        if (!record || record->Id != IdExternSheet || record->GetContinue() || record->GetDataSize() < 2)
            continue;
        const size_t entries = record->GetWord(0);
        if (entries * 6 > static_cast<size_t>(record->GetDataSize()) - 2)
            continue;
        for (size_t i = 0, at = 2; i < entries; ++i, at += 6) {
            const size_t book = record->GetWord(static_cast<int32_t>(at));
            const int32_t from = record->GetWord(static_cast<int32_t>(at + 2));
            const int32_t to = record->GetWord(static_cast<int32_t>(at + 4));
            if (book < ownBooks.size() && ownBooks[book] && from < NoSheetValue && to < NoSheetValue)
                File(from, to, {slot, at + 2});
        }
    }
}

template <class Arrange>
size_t TExternSheetIndex::Visit(TMiscRecordList& references, int32_t from, int32_t delta, Arrange arrange)
{
    CatchUp(references);
    for (const size_t slot : ownSupBooks_) {
        auto* record = static_cast<TxBaseRecord*>(references.AtSlot(slot));
        record->SetWord(0, static_cast<uint16_t>(std::clamp(record->GetWord(0) + delta, 0, MaxSheetValue)));
    }
    // Through arrange in place; answers whether the entry still names sheets.
    const auto edit = [&](const TPlace& place, int32_t& first, int32_t& last) {
        auto* record = static_cast<TxBaseRecord*>(references.AtSlot(place.Slot));
        const auto at = static_cast<int32_t>(place.Offset);
        first = record->GetWord(at);
        last = record->GetWord(at + 2);
        if (!arrange(first, last))
            first = last = DeletedSheetValue;
        record->SetWord(at, static_cast<uint16_t>(first));
        record->SetWord(at + 2, static_cast<uint16_t>(last));
        return first < NoSheetValue;
    };
    size_t visited = 0;
    const std::vector<TPlace> reversed = std::exchange(reversed_, {});
    // Filed again: the reversed entries, and those whose last sheet does not
    // move with the block of lists after the edit.
    std::vector<std::pair<TPlace, int32_t>> refile;
    for (const TPlace& place : reversed) {
        ++visited;
        if (int32_t first = 0, last = 0; edit(place, first, last))
            refile.emplace_back(place, first > last ? -1 : last);
    }
    const auto start = static_cast<size_t>(std::max(from, 0));
    // A deletion's lists of the deleted sheets go, the later ones move down
    // as a block; an insertion's move up.
    const size_t gone = delta < 0 ? static_cast<size_t>(-delta) : 0;
    for (size_t b = start; b < byLast_.size(); ++b)
        std::erase_if(byLast_[b], [&](const TPlace& place) {
            ++visited;
            int32_t first = 0, last = 0;
            if (!edit(place, first, last))
                return true;
            const int32_t expected = static_cast<int32_t>(b) + delta;
            if (b >= start + gone && first <= last && last == expected)
                return false;
            refile.emplace_back(place, first > last ? -1 : last);
            return true;
        });
    // The lists from the edit on move as a block.
    if (start < byLast_.size()) {
        if (gone > 0)
            byLast_.erase(byLast_.begin() + static_cast<std::ptrdiff_t>(start),
                          byLast_.begin() + static_cast<std::ptrdiff_t>(std::min(start + gone, byLast_.size())));
        else
            byLast_.insert(byLast_.begin() + static_cast<std::ptrdiff_t>(start), static_cast<size_t>(delta), {});
    }
    for (const auto& [place, last] : refile)
        if (last < 0)
            reversed_.push_back(place);
        else
            File(0, last, place);
    return visited;
}

size_t TExternSheetIndex::DeleteSheets(TMiscRecordList& references, int32_t first, int32_t count)
{
    if (count <= 0)
        return 0;
    return Visit(references, first, -count,
                 [&](int32_t& from, int32_t& to) { return SheetSpanAfterDeletion(from, to, first, count); });
}

size_t TExternSheetIndex::InsertSheets(TMiscRecordList& references, int32_t position, int32_t count)
{
    if (count <= 0)
        return 0;
    return Visit(references, position, count, [&](int32_t& from, int32_t& to) {
        from = SheetAfterInsertion(from, position, count);
        to = SheetAfterInsertion(to, position, count);
        return from >= 0 && to >= 0;
    });
}

} // namespace zv
