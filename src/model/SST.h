#pragma once
// The workbook's shared string table: every distinct cell string once, each
// entry counting the cells that hold it. An entry is itself the cell record
// of those cells.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"
#include "model/ExcelString.h"
#include "model/RowColRecords.h"

namespace zv {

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
class TSSTEntry final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x00FD;

    // Copied cells share the entry: one more reference.
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    // A separate entry with the same string, held once by the caller.
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    // Drops one reference; the entry stays in its table until TSST::Pack.
    void Release() noexcept override;
    int64_t TotalSizeNoHeaders() const override { return 10; }
    int32_t CompareRec(const TBaseRecord& other) const override;
    int32_t RecordKind() const override { return RecordKindString; }
    TNumericValue GetNumericValue() const override { return {3, 255, Str.Text.empty() ? 0.0 : 1.0}; }

    void AddRef() { ++refCount_; }
    void DecRef() { --refCount_; }
    int32_t RefCount() const { return refCount_; }
    bool Equals(const TSSTEntry& other) const { return Str.Equals(other.Str); }
    int32_t GetHashCode() const { return Str.Hash; }

    const std::u16string& Text() const { return Str.Text; }

    TExcelString Str;

private:
    friend class TSST;
    explicit TSSTEntry(TExcelString str) : Str(std::move(str)) {}
    TSSTEntry(const TSSTEntry&) = default;
    ~TSSTEntry() override = default;

    int32_t refCount_ = 0;
    // Set when the table is gone while cells still hold the entry: the last
    // release frees it.
    bool orphan_ = false;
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

    // The entry at a position of the index, with one more reference. An
    // index at or past the number of strings read: XlsErr 4; negative:
    // "Index out of bounds".
    TRecordPtr<TSSTEntry> GetAndAddRef(int64_t index);

    // The entry of a text with its run bytes, with one more reference; an
    // equal entry is shared.
    TRecordPtr<TSSTEntry> AddString(std::u16string_view text, std::span<const uint8_t> runBytes = {});

    // Drops the index of a load; cells hold their entries directly.
    void ClearIndex();
    // Distinct entries.
    int32_t Count() const { return count_; }
    // Strings read by the load (positions of the index).
    int32_t IndexCount() const { return static_cast<int32_t>(index_.size()); }
    // Frees every entry nothing refers to. The index of a load does not
    // survive a pack.
    void Pack();

    // Bytes held by the table (entries, their texts and blocks, the lookup).
    int64_t AllocatedBytes() const;

private:
    TSSTEntry* FindOrAdd(TExcelString&& str);
    TSSTEntry* Find(const TExcelString& str) const;
    void Insert(TSSTEntry* entry);
    void Rehash(size_t slots);
    void Reserve(size_t entries);

    // Open addressing over entry pointers, keyed by the text hash; the
    // hashes sit beside the slots so that a probe touches no entry that
    // cannot match.
    std::vector<TSSTEntry*> slots_;
    std::vector<int32_t> hashes_;
    int32_t count_ = 0;
    std::vector<TSSTEntry*> index_;
};

} // namespace zv
