/*
 * Keeps each distinct cell string once, in a reference-counted heap block, and finds it again
 * through a hash table with linear probing. Strings from a binary record, an Open XML part or a
 * cell value become a TExcelString and go through FindOrAdd, which gives back the equal entry or
 * makes one. Loads also append that entry to index_, from which GetAndAddRef turns a file position
 * into a counted claim. index_ holds bare pointers that live on the counts in slots_, so Pack must
 * clear it before it lets entries go.
 */
#include "model/SST.h"

#include "core/CellValue.h"
#include "core/RichString.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/ZuraVezException.h"

namespace zv {

TRecordPtr<TBaseRecord> TSSTRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TSSTRecord(*this)); }

// ---------------------------------------------------------------------------

TSSTEntry::TSSTEntry(const TExcelString& str, bool hasBlocks) noexcept
    : hash_(str.Hash), length_(static_cast<uint32_t>(str.Text.size())), options_(str.Options), hasBlocks_(hasBlocks)
{
    uint8_t* at = Tail();
    if (hasBlocks_) {
        // The runs come first in the blocks; a run size past them counts what is there.
        const size_t runs = std::min(static_cast<size_t>(std::max(str.RunsSize, 0)), str.Blocks.size());
        // With 20 block bytes and a RunsSize of 8 this stores 8 and 12; with a RunsSize of 50 it
        // stores 20 and 0.
        TBlockSizes sizes{static_cast<uint32_t>(runs), static_cast<uint32_t>(str.Blocks.size() - runs)};
        std::memcpy(at, &sizes, sizeof sizes);
        at += sizeof sizes;
    }
    if (!str.Text.empty())
        std::memcpy(at, str.Text.data(), str.Text.size() * sizeof(char16_t));
    at += str.Text.size() * sizeof(char16_t);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!str.Blocks.empty())
        std::memcpy(at, str.Blocks.data(), str.Blocks.size());
}

// Must add up to exactly what the constructor writes. A plain text of 5 characters needs the
// object plus 10 bytes; with 8 run bytes it also needs the TBlockSizes and those 8 bytes.
size_t TSSTEntry::BlockSize(const TExcelString& str, bool hasBlocks)
{
    return sizeof(TSSTEntry) + (hasBlocks ? sizeof(TBlockSizes) : 0) + str.Text.size() * sizeof(char16_t) +
           str.Blocks.size();
}

TSSTEntry* TSSTEntry::Make(const TExcelString& str)
{
    const bool hasBlocks = !str.Blocks.empty();
    // The block is larger than the object, so it is freed through the class's own operator delete,
    // which passes no size.
    void* block = ::operator new(BlockSize(str, hasBlocks));
    return new (block) TSSTEntry(str, hasBlocks);  // the constructor cannot throw
}

TSSTEntry::TBlockSizes TSSTEntry::Sizes() const
{
    TBlockSizes sizes{0, 0};
    if (hasBlocks_)
        std::memcpy(&sizes, Tail(), sizeof sizes);
    return sizes;
}

std::span<const uint8_t> TSSTEntry::RunBytes() const
{
    if (!hasBlocks_)
        return {};
    const auto* blocks = reinterpret_cast<const uint8_t*>(Chars() + length_);
    return {blocks, Sizes().Runs};
}

std::span<const uint8_t> TSSTEntry::ExtensionBytes() const
{
    if (!hasBlocks_)
        return {};
    const TBlockSizes sizes = Sizes();
    const auto* blocks = reinterpret_cast<const uint8_t*>(Chars() + length_);
    return {blocks + sizes.Runs, sizes.Extension};
}

TExcelString TSSTEntry::ToExcelString() const
{
    TExcelString str;
    str.LengthSize = 2;
    str.Options = options_;
    str.Text.assign(Text());
    std::span<const uint8_t> runs = RunBytes();
    std::span<const uint8_t> extension = ExtensionBytes();
    str.Blocks.assign(runs.begin(), runs.end());
    str.Blocks.insert(str.Blocks.end(), extension.begin(), extension.end());
    str.RunsSize = static_cast<int32_t>(runs.size());
    // The hash is carried over, not computed again, so a clone made from this value has the same
    // hash as its source.
    str.Hash = hash_;
    return str;
}

int64_t TSSTEntry::AllocatedBytes() const
{
    const TBlockSizes sizes = Sizes();
    return static_cast<int64_t>(sizeof(TSSTEntry)) + (hasBlocks_ ? sizeof(TBlockSizes) : 0) +
           static_cast<int64_t>(length_) * 2 + sizes.Runs + sizes.Extension;
}

bool TSSTEntry::Equals(const TExcelString& str) const
{
    if (options_ != str.Options || length_ != str.Text.size() || Text() != str.Text)
        return false;
    std::span<const uint8_t> runs = RunBytes();
    std::span<const uint8_t> extension = ExtensionBytes();
    // Both sizes are settled before any byte is compared, which keeps the walks below inside
    // str.Blocks.
    if (runs.size() != static_cast<size_t>(str.RunsSize) || runs.size() + extension.size() != str.Blocks.size())
        return false;
    return std::equal(runs.begin(), runs.end(), str.Blocks.begin()) &&
           std::equal(extension.begin(), extension.end(), str.Blocks.begin() + str.RunsSize);
}

TRecordPtr<TBaseRecord> TSSTEntry::DoCopyTo(TSheetInfo*) const { return Clone(); }

TRecordPtr<TBaseRecord> TSSTEntry::Clone() const { return TRecordPtr<TBaseRecord>(Make(ToExcelString())); }

// Orders by options, then text, then run bytes, then extension bytes, so the same text with other
// options is not equal. The hash takes no part.
int32_t TSSTEntry::CompareRec(const TBaseRecord& other) const
{
    auto* o = dynamic_cast<const TSSTEntry*>(&other);
    if (!o)
        return -1;
    if (options_ != o->options_)
        return options_ < o->options_ ? -1 : 1;
    if (int c = Text().compare(o->Text()); c != 0)
        return c < 0 ? -1 : 1;
    auto cmpBytes = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
        auto r = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    };
    if (int c = cmpBytes(RunBytes(), o->RunBytes()); c != 0)
        return c;
    return cmpBytes(ExtensionBytes(), o->ExtensionBytes());
}

// ---------------------------------------------------------------------------

TSST::TSST() { Rehash(16); }

// The slots drop the table's counts: entries that cells hold stay.
TSST::~TSST() = default;

// The slot count must be a power of two, because probing masks the hash with slots - 1. Claims are
// moved, so neither the reference counts nor count_ change. A hash of 21 sits at slot 5 of 16 but
// at slot 21 of 32, hence the full reinsertion.
void TSST::Rehash(size_t slots)
{
    std::vector<TSSTRef> old = std::move(slots_);
    slots_.clear();
    slots_.resize(slots);
    for (TSSTRef& e : old)
        if (e)
            Insert(std::move(e));
}

void TSST::Reserve(size_t entries)
{
    size_t slots = 16;
    // For 100 entries the doubling stops at 256, the first power of two not below 200.
    while (slots < entries * 2)  // load factor at most 1/2
        slots *= 2;
    if (slots > slots_.size())
        Rehash(slots);
}

// Looks for no duplicate and leaves count_ to the caller. At least one slot must be free, or the
// probe would never end.
void TSST::Insert(TSSTRef entry)
{
    size_t mask = slots_.size() - 1;
    // With 16 slots a hash of -1 starts at slot 15, and the next probe wraps round to slot 0.
    size_t i = static_cast<uint32_t>(entry->hash_) & mask;
    while (slots_[i])
        i = (i + 1) & mask;
    slots_[i] = std::move(entry);
}

TSSTEntry* TSST::Find(const TExcelString& str) const
{
    size_t mask = slots_.size() - 1;
    // An empty slot ends the search, which holds only while no entry is taken out of the middle of
    // a probe chain.
    for (size_t i = static_cast<uint32_t>(str.Hash) & mask; slots_[i]; i = (i + 1) & mask) {
        TSSTEntry* e = slots_[i].get();
        if (e->hash_ == str.Hash && e->Equals(str))
            return e;
    }
    return nullptr;
}

TSSTEntry* TSST::FindOrAdd(const TExcelString& str)
{
    if (TSSTEntry* e = Find(str))
        return e;
    // Growing before the insertion keeps at least half the slots free: of 16 slots, the eighth
    // entry still fits and the ninth doubles them to 32. Only the claims move, so pointers in
    // index_ stay good.
    if (static_cast<size_t>(count_ + 1) * 2 > slots_.size())
        Rehash(slots_.size() * 2);
    TSSTRef e(TSSTEntry::Make(str));
    TSSTEntry* added = e.get();
    Insert(std::move(e));
    ++count_;
    return added;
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
    // Little-endian. The top byte is widened to unsigned first, since shifting it by 24 as an int
    // could reach the sign bit.
    uint32_t unique = pieces[0][4] | (pieces[0][5] << 8) | (pieces[0][6] << 16) | (static_cast<uint32_t>(pieces[0][7]) << 24);
    TContinuedReader reader(pieces, 8);
    // The unique count only sizes the tables; the data decides how many
    // strings there are. A hostile count must not size the tables: every string takes at least
    // two bytes, so the data bounds what can come.
    size_t bound = static_cast<size_t>(reader.BytesLeft() / 2 + 1);
    // A count of 1000000 with 100 bytes left gives 51.
    size_t expected = std::min<size_t>(unique, bound);
    // A load adds to whatever the table already holds, so the present entries count too.
    Reserve(static_cast<size_t>(count_) + expected);
    index_.reserve(index_.size() + expected);

    // Empty CONTINUE records after the last string hold nothing to read.
    while (reader.BytesLeft() > 0) {
        TExcelString s = TExcelString::CreateFromRecord(2, reader, true);
        // A repeated string still takes a position, which keeps positions in step with the file:
        // A, B, A gives three positions and two entries.
        index_.push_back(FindOrAdd(s));
    }
}

void TSST::LoadXlsxEntry(std::u16string text, std::span<const uint8_t> runBytes)
{
    index_.push_back(FindOrAdd(TExcelString::CreateFromText(2, std::move(text), false, runBytes)));
}

TSSTRef TSST::GetAndAddRef(int64_t index)
{
    if (index < 0)
        RaiseIndexOutOfBounds();
    if (index >= static_cast<int64_t>(index_.size()))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // Works only between a load and the next ClearIndex or Pack; with an empty index, every
    // position from 0 up raises InvalidFile.
    return TSSTRef(index_[static_cast<size_t>(index)]);
}

TSSTRef TSST::AddString(std::u16string_view text, std::span<const uint8_t> runBytes)
{
    // A new entry leaves here with a count of 2, the table's and the caller's.
    return TSSTRef(FindOrAdd(TExcelString::CreateFromText(2, std::u16string(text), false, runBytes)));
}

TSSTRef TSST::AddRichString(const TRichString& text, IRunFontSource& fonts)
{
    const std::vector<uint8_t> runs = text.RunCount() > 0 ? text.ToFileRuns(fonts) : std::vector<uint8_t>();
    return AddString(text.Value(), runs);
}

TSSTRef TSST::AddValue(const TCellValue& value, IRunFontSource& fonts)
{
    if (value.IsString() && value.AsRichString().RunCount() > 0)
        return AddRichString(value.AsRichString(), fonts);
    return AddString(value.ToString().Value());
}

void TSST::ClearIndex()
{
    index_.clear();
    index_.shrink_to_fit();
}

void TSST::Pack()
{
    // Entries may be freed below, and the index would be left with dangling pointers to them.
    ClearIndex();
    std::vector<TSSTRef> keep;
    keep.reserve(static_cast<size_t>(count_));
    // The table is emptied completely and then refilled, because clearing single slots would cut
    // probe chains and hide entries behind the gap.
    for (TSSTRef& e : slots_) {
        // Only the table's own count left: nothing shows the string.
        if (e && e->RefCount() > 1)
            keep.push_back(std::move(e));
        // Does nothing after a move; otherwise it gives up the last count and frees the entry.
        e.reset();
    }
    count_ = static_cast<int32_t>(keep.size());
    for (TSSTRef& e : keep)
        Insert(std::move(e));
}

int64_t TSST::AllocatedBytes() const
{
    // Capacities are used here, so room reserved but not filled is counted as well.
    int64_t bytes = static_cast<int64_t>(slots_.capacity()) * sizeof(TSSTRef) +
                    static_cast<int64_t>(index_.capacity()) * sizeof(TSSTEntry*);
    for (const TSSTRef& e : slots_)
        if (e)
            bytes += e->AllocatedBytes();
    return bytes;
}

} // namespace zv
