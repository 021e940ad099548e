#pragma once
// The workbook's fonts. Cell formats and rich-text runs refer to them by
// BIFF font index, in which index 4 never names a font: list position p has
// index p below 4 and p + 1 from 4 on.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/ByteArray.h"
#include "core/ColorIndexCache.h"
#include "core/ZvFont.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class TCodePageDecoder;

// FONT (0x0031) as the model holds it.
class TFontRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0031;

    // From a FONT body. BIFF8 bodies (no encoding) hold the name as a BIFF8
    // string with a 1-byte count; BIFF5/7 ones as 8-bit text in the encoding.
    // A body too short for a field raises XlsErr 14.
    static TRecordPtr<TFontRecord> Create(int32_t id, const TCodePageDecoder* encoding, TByteSpan body);
    // Reusable fonts may be found and shared by later additions.
    static TRecordPtr<TFontRecord> CreateFromFont(const TZvFont& font) { return CreateFromFontFlag(font, true); }
    static TRecordPtr<TFontRecord> CreateFromFontFlag(const TZvFont& font, bool reusable);

    // A clone made reusable again.
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
    // Fixed part plus the name as a BIFF8 string with a 1-byte count.
    int64_t TotalSizeNoHeaders() const override;

    void ToZvFont(TZvFont& font) const { font = Font; }
    // The font's values only; flags, kept bytes and the cache take no part.
    bool Equals(const TFontRecord& other) const { return Font.Equal(other.Font); }
    size_t GetHashCode() const { return Font.GetHashCode(); }

    int32_t RecordIdRead = RecordId;
    TZvFont Font;
    bool OptionBit0 = false;
    uint8_t ReservedByte = 0;
    bool Reusable = true;
    int32_t ReservedIndex = -1;
    // The palette colour an XF extension replaced.
    TColorIndexCache ColorCache;

private:
    TFontRecord() = default;
    TFontRecord(const TFontRecord&) = default;
    ~TFontRecord() override = default;
};

class TFontRecordList : public TBaseRecordList<TFontRecord> {
public:
    TFontRecordList();
    ~TFontRecordList() override;

    // BIFF index of an equal reusable font, else of a new one.
    int32_t AddFont(const TZvFont& font);
    // Appends; answers the new font's BIFF index.
    int32_t AddFontRecord(TRecordPtr<TFontRecord> record);
    // The font of a BIFF index: index 4 and indexes out of range give the
    // first font, an empty list the default font.
    TZvFont GetFont(int32_t biffIndex) const;
    // The same mapping; an empty list raises "Index out of bounds".
    TFontRecord* GetFontRecord(int32_t biffIndex) const;
    // Replaces the font of a BIFF index, keeping its reusable flag; index 4
    // and indexes out of range change nothing.
    void SetFont(int32_t biffIndex, const TZvFont& font);
    // The source's font 0 replaces this list's font 0, its other fonts are
    // appended; the source is left empty.
    void TakeOverFonts(TFontRecordList& source);
    // Drops the lookup of equal fonts; called when a font changes in place.
    void InvalidateDictionary() { dictionary_.reset(); }
    // The font of a BIFF index is kept from later additions of an equal font
    // (a chart's FBI font, which edits of cell fonts must not reach); index
    // 4, the first font and indexes out of range are left alone.
    void KeepApart(int32_t biffIndex);

    static int32_t BiffIndexOfPosition(int32_t position) { return position < 4 ? position : position + 1; }

    void Added(TFontRecord* record, int32_t index) override;
    void Removed(TFontRecord* record, int32_t index) override;

private:
    struct TFontHash {
        size_t operator()(const TZvFont& f) const { return f.GetHashCode(); }
    };
    struct TFontEqual {
        bool operator()(const TZvFont& a, const TZvFont& b) const { return a.Equal(b); }
    };
    using TDictionary = std::unordered_map<TZvFont, int32_t, TFontHash, TFontEqual>;

    void BuildDictionary();
    // List position of a BIFF index; -1 when it names no position.
    int32_t PositionOf(int32_t biffIndex) const;

    std::unique_ptr<TDictionary> dictionary_;
};

} // namespace zv
