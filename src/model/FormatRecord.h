#pragma once
// Number formats of the workbook: the built-in formats by id and the custom
// ones stored in the file (FORMAT records, Open XML numFmt elements).
//
// Ids come from the file and Open XML ids are 32-bit, so the list holds its
// records sparsely, keyed by id: nothing is ever sized by an id.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ByteArray.h"
#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"

namespace zv {

// FORMAT (0x041E): a format text and its id.
class TFormatRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x041E;
    // Texts from 256 characters on are over-long.
    static constexpr size_t MaxTextLength = 255;

    // From a BIFF8 body: the id, then the text as a BIFF8 string with a
    // 2-byte count. The text is taken as read.
    static TRecordPtr<TFormatRecord> CreateFromBiff8(TByteSpan body);
    // An over-long text raises XlsErr 81, or with recovery is kept and
    // reported (XlsErr 93 with the text and the source's name); a negative id
    // raises XlsErr 82.
    static TRecordPtr<TFormatRecord> Create(std::u16string text, std::u16string_view sourceName, bool recovery,
                                            int32_t id);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
    int64_t TotalSizeNoHeaders() const override;

    bool Equals(const TFormatRecord& other) const { return FormatId == other.FormatId && Text == other.Text; }
    size_t GetHashCode() const;

    int32_t FormatId = 0;
    std::u16string Text;

private:
    TFormatRecord() = default;
    TFormatRecord(const TFormatRecord&) = default;
    ~TFormatRecord() override = default;
};

class TFormatRecordList : public TZuraVezObject {
public:
    TFormatRecordList();
    ~TFormatRecordList() override;
    TFormatRecordList(const TFormatRecordList&) = delete;
    TFormatRecordList& operator=(const TFormatRecordList&) = delete;

    // The text of an id: the stored record's, else the built-in one (ids
    // 0..49), else empty (General).
    std::u16string GetFormatString(int32_t id) const;
    // As GetFormatString, with the Pocket Excel built-in list (ids 0..157).
    std::u16string GetFormatStringForPxl(int32_t id) const;
    // Stores the record at its id, replacing (and freeing) one stored there.
    void SetFormat(TRecordPtr<TFormatRecord> record);
    // The id of a text: a stored record's, a built-in one's, or a new id from
    // 164 on. No id left: XlsErr 82.
    int32_t AddFormat(std::u16string_view text);
    // The record at an id; nil where none is stored. Outside 0..Count-1:
    // "Index out of bounds".
    TFormatRecord* GetFormatRecord(int32_t id) const;
    // Highest stored id + 1; 0 when empty.
    int64_t Count() const;
    // Number of stored records.
    int32_t RecordCount() const { return static_cast<int32_t>(records_.size()); }
    // Smallest stored id; 0 when empty.
    int32_t LowestId() const { return lowestId_; }
    void Clear();

private:
    std::map<int32_t, TRecordPtr<TFormatRecord>> records_;
    std::unordered_map<std::u16string, int32_t> textIds_;
    // Built-in text -> id, made on first need.
    mutable std::unique_ptr<std::unordered_map<std::u16string, int32_t>> builtIn_;
    int32_t lowestId_ = 0;
};

// Text of built-in format 0..49; 14 and 22 follow the regional settings in
// force. Other ids and ids without a text: empty.
std::u16string GetBuiltInFormat(int32_t id);
// Text of the 1-byte built-in format index of conditional formats (0..31).
std::u16string GetConditionalFormatBuiltInFormat(int32_t index);
// Text of a Pocket Excel built-in format (0..157).
std::u16string GetPxlBuiltInFormat(int32_t index);

} // namespace zv
