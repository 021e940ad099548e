/*
 * Keeps a workbook's sheets in order together with a table of their names. Each record holds its
 * name both in its body and as text, and the two are replaced together. TBoundSheetList keeps
 * records_, names_ and positionSlots_ in step: slot i points at the number stored under sheet i's
 * name. Inserting or deleting leaves later numbers out of date until FreshNames rewrites them. The
 * list also remembers where the search for a free numbered name can resume, and NameFreed moves
 * that point back when a name goes.
 */
#include "model/BoundSheet.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "model/FormulaHolderChanges.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"
#include "model/RecordText.h"
#include "core/ByteArray.h"

namespace zv {

namespace {

constexpr size_t kNameOffset = 6;
constexpr size_t kMaxSheetNameLength = 31;

} // namespace

TBoundSheetRecord::TBoundSheetRecord(std::vector<uint8_t> data, std::u16string name)
    : TxBaseRecord(RecordId, std::move(data)), name_(std::move(name))
{
}

TRecordPtr<TBoundSheetRecord> TBoundSheetRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    // Offset, options and at least the name's count and option byte.
    if (data.size() < kNameOffset + 2)
        RaiseInvalidFileError();
    std::u16string name;
    // A name that runs past the body: the record does not read.
    try {
        name = ReadBiff8String(data, kNameOffset, 1);
    } catch (const EZuraVezXlsAdapterException&) {
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    }
    return TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(std::move(data), std::move(name)));
}

std::vector<uint8_t> TBoundSheetRecord::MakeBody(uint32_t position, int32_t options, std::u16string_view name)
{
    std::vector<uint8_t> body(kNameOffset);
    SetUInt32At(body, 0, position);
    SetUInt16At(body, 4, static_cast<uint16_t>(options));
    AppendBiff8String(body, name, 1);
    return body;
}

TRecordPtr<TBoundSheetRecord> TBoundSheetRecord::CreateFromName(int32_t options, std::u16string_view name,
                                                                uint32_t position)
{
    // A 1-byte count holds 255 characters; sheet names have at most 31.
    std::u16string text(name.substr(0, std::min(name.size(), size_t{255})));
    // MakeBody reads text through a view, so it runs before text is moved into the record. Body
    // and text then carry the same cut name.
    std::vector<uint8_t> body = MakeBody(position, options, text);
    return TRecordPtr<TBoundSheetRecord>(new TBoundSheetRecord(std::move(body), std::move(text)));
}

TRecordPtr<TBoundSheetRecord> TBoundSheetRecord::CreateFromNames(int32_t options, std::u16string_view codeName,
                                                                 std::u16string_view sheetName)
{
    TRecordPtr<TBoundSheetRecord> r = CreateFromName(options, sheetName, 0);
    r->CodeName = std::u16string(codeName);
    return r;
}

TRecordPtr<TBaseRecord> TBoundSheetRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TBoundSheetRecord(*this));
}

void TBoundSheetRecord::SetSheetName(std::u16string_view name)
{
    // A new name can change the length of the body, so a whole one is built with the old options
    // and position. If that raises, this record is unchanged. CodeName is not touched.
    TRecordPtr<TBoundSheetRecord> fresh = CreateFromName(GetOptions(), name, GetStreamPosition());
    Data = std::move(fresh->Data);
    name_ = std::move(fresh->name_);
}

// --- TSheetNameList --------------------------------------------------------

int32_t* TSheetNameList::Add(std::u16string_view name, int32_t index)
{
    // A taken name leaves its entry as it was. The address returned goes into positionSlots_, so
    // map_ has to keep its values in place while other names come and go.
    auto [it, added] = map_.try_emplace(std::u16string(name), index);
    if (!added)
        RaiseXlsAdapterError(XlsErr::SheetNameExists, {name});
    return &it->second;
}

int32_t TSheetNameList::IndexOf(std::u16string_view name) const
{
    auto it = map_.find(std::u16string(name));
    return it == map_.end() ? -1 : it->second;
}

const int32_t* TSheetNameList::SlotOf(std::u16string_view name) const
{
    auto it = map_.find(std::u16string(name));
    return it == map_.end() ? nullptr : &it->second;
}

int32_t TSheetNameList::GetSheetIndex(std::u16string_view name) const
{
    int32_t index = IndexOf(name);
    if (index < 0)
        RaiseZuraVezError(ZvErr::SheetDoesNotExist, {name});
    return index;
}

// Slot pointers to the entry dangle from here on, so the caller must drop or replace its own.
void TSheetNameList::Remove(std::u16string_view name) { map_.erase(std::u16string(name)); }

std::u16string TSheetNameList::MakeValidSheetName(std::u16string_view text)
{
    std::u16string name(text.substr(0, std::min(text.size(), kMaxSheetNameLength)));
    for (char16_t& c : name) {
        switch (c) {
        case u'/':
        case u'\\':
        case u'?':
        case u'[':
        case u']':
        case u'*':
            c = u'_';
            break;
        case u':':
            c = u'.';
            break;
        default:
            break;
        }
    }
    if (name.empty())
        name.assign(1, u' ');  // assign(count, char): GCC 12 warns falsely on a one-character literal
    // Tested after the cut, which can leave an apostrophe last. Q1/Q2:'x' becomes Q1_Q2.'x_.
    // Different texts can give one name, so callers test for a clash.
    if (name.back() == u'\'')
        name.back() = u'_';
    return name;
}

// --- TBoundSheetList -------------------------------------------------------

const TSheetNameList& TBoundSheetList::FreshNames() const
{
    // Slots below staleFrom_ are right already; INT32_MAX means that all are. One pass here serves
    // any number of earlier moves.
    for (int32_t i = staleFrom_; i < Count(); ++i)
        *positionSlots_[static_cast<size_t>(i)] = i;
    staleFrom_ = INT32_MAX;
    return names_;
}

uint64_t TBoundSheetList::NextNamesStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

void TBoundSheetList::CheckRoom() const
{
    if (Count() >= MaxSheets)
        RaiseXlsAdapterError(XlsErr::TooManySheets, {Count() + 1, MaxSheets});
}

void TBoundSheetList::Add(TRecordPtr<TBoundSheetRecord> record)
{
    NoteFormulaHolderChange();
    CheckRoom();
    // A taken name raises here, before the slots and the records change. The name is read before
    // the record is moved away.
    positionSlots_.push_back(names_.Add(record->GetSheetName(), Count()));
    records_.Add(std::move(record));
    NamesChanged();
}

void TBoundSheetList::Insert(int32_t position, TRecordPtr<TBoundSheetRecord> record)
{
    NoteFormulaHolderChange();
    if (position < 0 || position > Count())
        RaiseIndexOutOfBounds();
    CheckRoom();
    if (names_.IndexOf(record->GetSheetName()) >= 0)
        RaiseXlsAdapterError(XlsErr::SheetNameExists, {record->GetSheetName()});
    // With a sheet inserted at 1 into A, B, C, the new slot says 1 and B's still does too, until
    // the numbers are rewritten.
    positionSlots_.insert(positionSlots_.begin() + position, names_.Add(record->GetSheetName(), position));
    PositionsMovedFrom(position);
    records_.Insert(position, std::move(record));
    NamesChanged();
}

void TBoundSheetList::Delete(int32_t index, int32_t count)
{
    NoteFormulaHolderChange();
    // An index equal to Count passes and deletes nothing. Of 5 sheets, index 3 and count 10 delete
    // 2.
    if (index < 0 || index > Count())
        RaiseIndexOutOfBounds();
    int32_t n = std::min(count, Count() - index);
    if (n <= 0)
        return;
    // From the last of the block: a deleted record's slot is marked, so
    // the records after it do not move.
    for (int32_t i = index + n - 1; i >= index; --i) {
        NameFreed(GetSheetName(i));
        names_.Remove(GetSheetName(i));
        records_.Delete(i);
    }
    // These slots point at entries already removed, and FreshNames would write through them.
    positionSlots_.erase(positionSlots_.begin() + index, positionSlots_.begin() + index + n);
    PositionsMovedFrom(index);
    NamesChanged();
}

std::u16string TBoundSheetList::NumberedName(std::u16string_view base, int32_t number)
{
    // A long base gives way to the number: cut after it, every number would
    // give the same name, and a search among taken names would never end.
    const std::u16string digits = IntToStr(number);
    // A base of 31 characters with number 12 keeps 29 of them.
    const size_t room = kMaxSheetNameLength - std::min(digits.size(), kMaxSheetNameLength);
    return TSheetNameList::MakeValidSheetName(std::u16string(base.substr(0, std::min(base.size(), room))) + digits);
}

std::u16string TBoundSheetList::FirstFreeName(std::u16string_view base)
{
    // Every number from 1 up to freeFrom_ - 1 gives a taken name for freeBase_, so the search need
    // not start over. With Sheet1 to Sheet3 taken it answers Sheet4 and keeps 4. The name is not
    // reserved: a second call before it is added gives it again.
    if (base != freeBase_) {
        freeBase_ = base;
        freeFrom_ = 1;
    }
    std::u16string name;
    int32_t number = freeFrom_;
    do {
        name = NumberedName(freeBase_, number++);
    } while (names_.IndexOf(name) >= 0);
    // Every number before the one found gives a name taken.
    freeFrom_ = number - 1;
    return name;
}

void TBoundSheetList::NameFreed(std::u16string_view name)
{
    // The search's names are the base made valid and a number, while the
    // longest number fits in a sheet name; past that, search from 1 again.
    constexpr size_t LongestNumber = 10;
    if (freeFrom_ <= 1)
        return;
    if (freeBase_.size() + LongestNumber >= kMaxSheetNameLength) {
        freeFrom_ = 1;
        return;
    }
    // The digit stands in while the base is made valid, so an apostrophe at its end is kept as it
    // is in a numbered name: Q' stays Q' and does not become Q_.
    std::u16string candidate = TSheetNameList::MakeValidSheetName(freeBase_ + u"0");
    candidate.pop_back();
    if (name.size() <= candidate.size() || name.size() > candidate.size() + LongestNumber)
        return;
    const std::u16string_view digits = name.substr(candidate.size());
    if (digits[0] == u'0' || !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return;
    candidate += digits;
    if (!GetOrdinalIgnoreCaseComparer().Equals(candidate, name))
        return;
    // Ten digits can pass the int32_t range. The cast below is reached only for a number under
    // freeFrom_, which fits.
    int64_t number = 0;
    for (const char16_t c : digits)
        number = number * 10 + (c - u'0');
    // Freeing Sheet3 moves 7 back to 3; freeing Sheet9 leaves 7.
    if (number < freeFrom_)
        freeFrom_ = static_cast<int32_t>(number);
}

void TBoundSheetList::Clear()
{
    NoteFormulaHolderChange();
    records_.Clear();
    names_.Clear();
    positionSlots_.clear();
    staleFrom_ = INT32_MAX;
    NamesChanged();
    freeFrom_ = 1;
    TabId.reset();
    sheetIds_.clear();
    highestSheetId_ = 0;
}

void TBoundSheetList::AddTabId(uint32_t id)
{
    sheetIds_.push_back(id);
    highestSheetId_ = std::max(highestSheetId_, id);
}

void TBoundSheetList::LoadTabIds(std::span<const uint8_t> body)
{
    sheetIds_.clear();
    highestSheetId_ = 0;
    for (size_t at = 0; at + 2 <= body.size(); at += 2) {
        // Low byte first: 02 01 is 258. An odd last byte is ignored.
        const uint32_t id = body[at] | (uint32_t(body[at + 1]) << 8);
        // One zero id voids the whole list, ids already added included.
        if (id == 0) {
            sheetIds_.clear();
            highestSheetId_ = 0;
            return;
        }
        AddTabId(id);
    }
}

void TBoundSheetList::SetSheetName(int32_t index, std::u16string_view name)
{
    NoteFormulaHolderChange();
    TBoundSheetRecord* record = GetItem(index);
    std::u16string valid = TSheetNameList::MakeValidSheetName(name);
    // Another sheet's slot holds the name: asked by slot, no position is
    // brought up to date.
    const int32_t* existing = names_.SlotOf(valid);
    if (existing && existing != positionSlots_[static_cast<size_t>(index)])
        RaiseXlsAdapterError(XlsErr::SheetNameExists, {valid});
    NameFreed(record->GetSheetName());
    // The old entry goes first, or setting the same name again would raise in Add. Its slot is
    // replaced at once, as the old pointer is dead.
    names_.Remove(record->GetSheetName());
    positionSlots_[static_cast<size_t>(index)] = names_.Add(valid, index);
    record->SetSheetName(valid);
    NamesChanged();
}

int32_t TBoundSheetList::GetSheetVisible(int32_t index) const
{
    // Of the low two bits, 1 and 2 read as 0 and 1, while 0 and 3 both read as 2.
    switch (GetItem(index)->GetOptions() & 3) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

void TBoundSheetList::SetSheetVisible(int32_t index, int32_t visible)
{
    TBoundSheetRecord* record = GetItem(index);
    // The reverse of GetSheetVisible, with the other option bits kept: options 0x0201 set to 2
    // become 0x0200.
    int32_t bits = visible == 0 ? 1 : visible == 1 ? 2 : 0;
    record->SetOptions((record->GetOptions() & ~3) | bits);
}

} // namespace zv
