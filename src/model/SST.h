#pragma once
// The workbook's shared string table: every distinct cell string once, each
// entry counting the cells that hold it (TSSTRef). An entry is itself the
// cell record of those cells.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/ExcelString.h"
#include "model/RowColRecords.h"

namespace zv {

class IRunFontSource;
class TCellValue;
class TRichString;

class TSST;

// SST (0x00FC) as read, with its CONTINUE chain.
class TSSTRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x00FC;
    explicit TSSTRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TSSTRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
        : TxBaseRecord(RecordId, std::move(data), chain)
    {
    }
    TRecordPtr<TBaseRecord> Clone() const override;
    // The unique-string count at offset 4; a body shorter than 8 bytes: XlsErr 14.
    int64_t GetUniqueCount() const { return GetCardinal(4); }

private:
    TSSTRecord(const TSSTRecord&) = default;
    ~TSSTRecord() override = default;
};

// One shared string; the cell record (LABELSST) of every cell showing it.
// Entries are counted, through TSSTRef only: the table that found one holds
// a count, and so does each cell showing it; the last count frees it, so
// cells may outlive the table. The text, run bytes and extension bytes sit
// in the entry's own allocation: a short plain string costs one small block.
class TSSTEntry final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x00FD;

    // A separate entry with the same string, in no table and not counted:
    // the record pointer owns it until a cell entry takes it.
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override { return 10; }
    int32_t CompareRec(const TBaseRecord& other) const override;
    int32_t RecordKind() const override { return RecordKindString; }
    int32_t StorageKind() const override { return StorageKindCounted; }
    TNumericValue GetNumericValue() const override { return {3, 255, length_ == 0 ? 0.0 : 1.0}; }

    // Counts held: the table's and every cell's or handle's.
    int32_t RefCount() const { return refCount_; }
    bool Equals(const TExcelString& str) const;
    int32_t GetHashCode() const { return hash_; }

    std::u16string_view Text() const { return {Chars(), length_}; }
    // The option byte as read (bit 0 16-bit characters, bit 2 extension, bit 3 runs).
    uint8_t Options() const { return options_; }
    bool HasRuns() const { return (options_ & TExcelString::OptRichText) != 0; }
    // Run bytes: 4 per run, first character and font index.
    std::span<const uint8_t> RunBytes() const;
    std::span<const uint8_t> ExtensionBytes() const;
    int32_t RunCount() const { return static_cast<int32_t>(RunBytes().size() / 4); }
    // The string as a value of its own.
    TExcelString ToExcelString() const;
    // Bytes of the entry's own allocation.
    int64_t AllocatedBytes() const;

    // The entry's block came from Make; nothing else allocates entries.
    static void operator delete(void* p) noexcept { ::operator delete(p); }

private:
    friend class TSSTRef;
    friend class TSST;

    struct TBlockSizes {
        uint32_t Runs;
        uint32_t Extension;
    };

    // A new entry of the string with no count.
    static TSSTEntry* Make(const TExcelString& str);
    TSSTEntry(const TExcelString& str, bool hasBlocks) noexcept;
    TSSTEntry(const TSSTEntry&) = delete;
    ~TSSTEntry() override = default;

    static size_t BlockSize(const TExcelString& str, bool hasBlocks);
    // The bytes after the object: the block sizes (only with blocks), the
    // characters, the run and extension bytes.
    const uint8_t* Tail() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(TSSTEntry); }
    uint8_t* Tail() { return reinterpret_cast<uint8_t*>(this) + sizeof(TSSTEntry); }
    TBlockSizes Sizes() const;
    const char16_t* Chars() const
    {
        return reinterpret_cast<const char16_t*>(Tail() + (hasBlocks_ ? sizeof(TBlockSizes) : 0));
    }

    int32_t refCount_ = 0;
    int32_t hash_ = 0;
    uint32_t length_ = 0;
    uint8_t options_ = 0;
    bool hasBlocks_ = false;
};

// A counted claim on a shared-string entry. Copies count once more; the last
// claim to go frees the entry. A cell entry keeps its claim in its record
// handle: Detach gives the count up to it and Adopt takes it back.
class TSSTRef {
public:
    TSSTRef() noexcept = default;
    // A new count on the entry (nil stays nil).
    explicit TSSTRef(TSSTEntry* entry) noexcept : entry_(entry)
    {
        if (entry_)
            ++entry_->refCount_;
    }
    TSSTRef(const TSSTRef& other) noexcept : TSSTRef(other.entry_) {}
    TSSTRef(TSSTRef&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}
    TSSTRef& operator=(TSSTRef other) noexcept
    {
        std::swap(entry_, other.entry_);
        return *this;
    }
    ~TSSTRef() { reset(); }

    // Takes over a count that Detach gave up.
    static TSSTRef Adopt(TSSTEntry* entry) noexcept
    {
        TSSTRef ref;
        ref.entry_ = entry;
        return ref;
    }
    // Gives the count up to the caller, which must hand it back to Adopt.
    TSSTEntry* Detach() noexcept { return std::exchange(entry_, nullptr); }

    void reset() noexcept
    {
        TSSTEntry* entry = std::exchange(entry_, nullptr);
        if (entry && --entry->refCount_ == 0)
            delete entry;
    }
    TSSTEntry* get() const noexcept { return entry_; }
    TSSTEntry* operator->() const noexcept { return entry_; }
    TSSTEntry& operator*() const noexcept { return *entry_; }
    explicit operator bool() const noexcept { return entry_ != nullptr; }

private:
    TSSTEntry* entry_ = nullptr;
};

class TSST : public TZuraVezObject {
public:
    TSST();
    ~TSST() override;
    TSST(const TSST&) = delete;
    TSST& operator=(const TSST&) = delete;

    // Reads every string of the SST body and its CONTINUE bodies, whatever
    // the counts say; each string read takes one position of the index, and
    // equal strings share one entry. Damaged strings raise XlsErr 14.
    void Load(const TSSTRecord& record);
    void Load(std::span<const std::span<const uint8_t>> pieces);

    // A string of an Open XML shared-strings part, appended to the index.
    void LoadXlsxEntry(std::u16string text, std::span<const uint8_t> runBytes);

    // The entry at a position of the index, counted once more for the
    // caller. An index at or past the number of strings read: XlsErr 4;
    // negative: "Index out of bounds".
    TSSTRef GetAndAddRef(int64_t index);

    // The entry of a text with its run bytes, counted once more for the
    // caller; an equal entry is shared.
    TSSTRef AddString(std::u16string_view text, std::span<const uint8_t> runBytes = {});

    // A rich string with its runs as the binary format keeps them (font
    // indexes of the workbook's fonts, added when missing).
    TSSTRef AddRichString(const TRichString& text, IRunFontSource& fonts);
    // A string value with runs as AddRichString; any other value as its text
    // without runs.
    TSSTRef AddValue(const TCellValue& value, IRunFontSource& fonts);

    // Drops the index of a load; cells hold their entries directly.
    void ClearIndex();
    // Distinct entries.
    int32_t Count() const { return count_; }
    // Strings read by the load (positions of the index).
    int32_t IndexCount() const { return static_cast<int32_t>(index_.size()); }
    // Drops the table's count of every entry nothing else holds. The index
    // of a load does not survive a pack.
    void Pack();

    // Bytes held by the table (entries, the lookup, the index).
    int64_t AllocatedBytes() const;

private:
    TSSTEntry* FindOrAdd(const TExcelString& str);
    TSSTEntry* Find(const TExcelString& str) const;
    void Insert(TSSTRef entry);
    void Rehash(size_t slots);
    void Reserve(size_t entries);

    // Open addressing keyed by the text hash, which each entry keeps. The
    // slots hold the table's own count of its entries.
    std::vector<TSSTRef> slots_;
    int32_t count_ = 0;
    // Entries by position of the load; the slots keep them alive.
    std::vector<TSSTEntry*> index_;
};

} // namespace zv
