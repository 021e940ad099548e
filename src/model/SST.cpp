#include "model/SST.h"

#include <algorithm>

#include "core/ZuraVezException.h"

namespace zv {

TRecordPtr<TBaseRecord> TSSTRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TSSTRecord(*this)); }

// ---------------------------------------------------------------------------

TRecordPtr<TBaseRecord> TSSTEntry::DoCopyTo(TSheetInfo*) const
{
    auto* self = const_cast<TSSTEntry*>(this);
    self->AddRef();
    return TRecordPtr<TBaseRecord>(self);
}

TRecordPtr<TBaseRecord> TSSTEntry::Clone() const
{
    auto* copy = new TSSTEntry(Str);
    copy->refCount_ = 1;
    copy->orphan_ = true;  // in no table: its holder's release frees it
    return TRecordPtr<TBaseRecord>(copy);
}

void TSSTEntry::Release() noexcept
{
    DecRef();
    if (orphan_ && refCount_ <= 0)
        delete this;
}

int32_t TSSTEntry::CompareRec(const TBaseRecord& other) const
{
    auto* o = dynamic_cast<const TSSTEntry*>(&other);
    if (!o)
        return -1;
    if (Str.Options != o->Str.Options)
        return Str.Options < o->Str.Options ? -1 : 1;
    if (int c = Str.Text.compare(o->Str.Text); c != 0)
        return c < 0 ? -1 : 1;
    auto cmpBytes = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
        auto r = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    };
    if (int c = cmpBytes(Str.RunBytes(), o->Str.RunBytes()); c != 0)
        return c;
    return cmpBytes(Str.ExtensionBytes(), o->Str.ExtensionBytes());
}

// ---------------------------------------------------------------------------

TSST::TSST() { Rehash(16); }

TSST::~TSST()
{
    for (TSSTEntry* e : slots_) {
        if (!e)
            continue;
        // Cells that outlive the table keep their entries alive.
        if (e->refCount_ > 0)
            e->orphan_ = true;
        else
            delete e;
    }
}

void TSST::Rehash(size_t slots)
{
    std::vector<TSSTEntry*> old = std::move(slots_);
    slots_.assign(slots, nullptr);
    hashes_.assign(slots, 0);
    for (TSSTEntry* e : old)
        if (e)
            Insert(e);
}

void TSST::Reserve(size_t entries)
{
    size_t slots = 16;
    while (slots < entries * 2)  // load factor at most 1/2
        slots *= 2;
    if (slots > slots_.size())
        Rehash(slots);
}

void TSST::Insert(TSSTEntry* entry)
{
    size_t mask = slots_.size() - 1;
    size_t i = static_cast<uint32_t>(entry->Str.Hash) & mask;
    while (slots_[i])
        i = (i + 1) & mask;
    slots_[i] = entry;
    hashes_[i] = entry->Str.Hash;
}

TSSTEntry* TSST::Find(const TExcelString& str) const
{
    size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<uint32_t>(str.Hash) & mask; slots_[i]; i = (i + 1) & mask)
        if (hashes_[i] == str.Hash && slots_[i]->Str.Equals(str))
            return slots_[i];
    return nullptr;
}

TSSTEntry* TSST::FindOrAdd(TExcelString&& str)
{
    if (TSSTEntry* e = Find(str))
        return e;
    if (static_cast<size_t>(count_ + 1) * 2 > slots_.size())
        Rehash(slots_.size() * 2);
    auto* e = new TSSTEntry(std::move(str));
    Insert(e);
    ++count_;
    return e;
}

void TSST::Load(const TSSTRecord& record)
{
    std::vector<std::span<const uint8_t>> pieces = record.GetPieces();
    Load(pieces);
}

void TSST::Load(std::span<const std::span<const uint8_t>> pieces)
{
    if (pieces.empty() || pieces[0].size() < 8)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    uint32_t unique = pieces[0][4] | (pieces[0][5] << 8) | (pieces[0][6] << 16) | (static_cast<uint32_t>(pieces[0][7]) << 24);
    TContinuedReader reader(pieces, 8);
    // The unique count only sizes the tables; the data decides how many
    // strings there are. A hostile count must not size the tables: every string takes at least
    // two bytes, so the data bounds what can come.
    size_t bound = static_cast<size_t>(reader.BytesLeft() / 2 + 1);
    size_t expected = std::min<size_t>(unique, bound);
    Reserve(static_cast<size_t>(count_) + expected);
    index_.reserve(index_.size() + expected);

    // Empty CONTINUE records after the last string hold nothing to read.
    while (reader.BytesLeft() > 0) {
        TExcelString s = TExcelString::CreateFromRecord(2, reader, true);
        index_.push_back(FindOrAdd(std::move(s)));
    }
}

void TSST::LoadXlsxEntry(std::u16string text, std::span<const uint8_t> runBytes)
{
    index_.push_back(FindOrAdd(TExcelString::CreateFromText(2, std::move(text), false, runBytes)));
}

TRecordPtr<TSSTEntry> TSST::GetAndAddRef(int64_t index)
{
    if (index < 0)
        RaiseIndexOutOfBounds();
    if (index >= static_cast<int64_t>(index_.size()))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    TSSTEntry* e = index_[static_cast<size_t>(index)];
    e->AddRef();
    return TRecordPtr<TSSTEntry>(e);
}

TRecordPtr<TSSTEntry> TSST::AddString(std::u16string_view text, std::span<const uint8_t> runBytes)
{
    TSSTEntry* e = FindOrAdd(TExcelString::CreateFromText(2, std::u16string(text), false, runBytes));
    e->AddRef();
    return TRecordPtr<TSSTEntry>(e);
}

void TSST::ClearIndex()
{
    index_.clear();
    index_.shrink_to_fit();
}

void TSST::Pack()
{
    ClearIndex();
    std::vector<TSSTEntry*> keep;
    keep.reserve(static_cast<size_t>(count_));
    for (TSSTEntry* e : slots_) {
        if (!e)
            continue;
        if (e->refCount_ < 1)
            delete e;
        else
            keep.push_back(e);
    }
    count_ = static_cast<int32_t>(keep.size());
    std::fill(slots_.begin(), slots_.end(), nullptr);
    std::fill(hashes_.begin(), hashes_.end(), 0);
    for (TSSTEntry* e : keep)
        Insert(e);
}

int64_t TSST::AllocatedBytes() const
{
    int64_t bytes = static_cast<int64_t>(slots_.capacity() + index_.capacity()) * sizeof(void*) +
                    static_cast<int64_t>(hashes_.capacity()) * sizeof(int32_t);
    for (TSSTEntry* e : slots_) {
        if (!e)
            continue;
        bytes += sizeof(TSSTEntry) + static_cast<int64_t>(e->Str.Blocks.capacity());
        if (e->Str.Text.capacity() > 7)  // beyond the string's own buffer
            bytes += static_cast<int64_t>(e->Str.Text.capacity() + 1) * 2;
    }
    return bytes;
}

} // namespace zv
