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

// The names of the sheets after the one given (1-based) through move; those
// left local are filed again. Answers the records visited.
template <class Move>
size_t ArrangeIndexedNames(TMiscRecordList& names, std::map<int32_t, std::vector<size_t>>& bySheet, int32_t after,
                           Move move)
{
    std::vector<std::pair<int32_t, size_t>> kept;
    size_t visited = 0;
    for (auto it = bySheet.upper_bound(after); it != bySheet.end(); it = bySheet.erase(it))
        for (const size_t slot : it->second) {
            ++visited;
            TBaseRecord* item = names.AtSlot(slot);
            const int32_t sheet = ScopedNameSheet(item);
            if (sheet == 0)
                continue;
            const int32_t moved = move(sheet);
            if (moved != sheet)
                static_cast<TxBaseRecord*>(item)->SetWord(NameSheetOffset, static_cast<uint16_t>(moved));
            if (moved > 0)
                kept.emplace_back(moved, slot);
        }
    for (const auto& [sheet, slot] : kept)
        bySheet[sheet].push_back(slot);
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
        if (const int32_t sheet = ScopedNameSheet(names.AtSlot(slot)); sheet > 0)
            bySheet_[sheet].push_back(slot);
    covered_ = end;
}

size_t TNameSheetIndex::DeleteSheets(TMiscRecordList& names, int32_t first, int32_t count)
{
    if (count <= 0)
        return 0;
    CatchUp(names);
    return ArrangeIndexedNames(names, bySheet_, first,
                               [&](int32_t sheet) { return sheet > first + count ? sheet - count : 0; });
}

size_t TNameSheetIndex::InsertSheets(TMiscRecordList& names, int32_t position, int32_t count)
{
    if (count <= 0)
        return 0;
    CatchUp(names);
    return ArrangeIndexedNames(names, bySheet_, position, [&](int32_t sheet) {
        const int32_t moved = SheetAfterInsertion(sheet, position + 1, count);
        return moved < 0 ? sheet : moved;
    });
}

// --- Extern sheets by their last sheet -------------------------------------

void TExternSheetIndex::File(int32_t first, int32_t last, TPlace place)
{
    if (first > last)
        reversed_.push_back(place);
    else
        byLast_[last].push_back(place);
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
    std::vector<TPlace> visit = std::exchange(reversed_, {});
    for (auto it = byLast_.lower_bound(from); it != byLast_.end(); it = byLast_.erase(it))
        visit.insert(visit.end(), it->second.begin(), it->second.end());
    for (const TPlace& place : visit) {
        auto* record = static_cast<TxBaseRecord*>(references.AtSlot(place.Slot));
        const auto at = static_cast<int32_t>(place.Offset);
        int32_t first = record->GetWord(at);
        int32_t last = record->GetWord(at + 2);
        if (!arrange(first, last))
            first = last = DeletedSheetValue;
        record->SetWord(at, static_cast<uint16_t>(first));
        record->SetWord(at + 2, static_cast<uint16_t>(last));
        if (first < NoSheetValue)
            File(first, last, place);
    }
    return visit.size();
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
