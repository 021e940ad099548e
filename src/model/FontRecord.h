#pragma once
// The workbook's fonts. Cell formats and rich-text runs refer to them by
// BIFF font index, in which index 4 never names a font: list position p has
// index p below 4 and p + 1 from 4 on.
#include <cstdint>

#include "core/ZvFont.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

// FONT (0x0031) as the model holds it.
class TFontRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0031;

    // Reusable fonts may be found and shared by later additions.
    static TRecordPtr<TFontRecord> CreateFromFont(const TZvFont& font) { return CreateFromFontFlag(font, true); }
    static TRecordPtr<TFontRecord> CreateFromFontFlag(const TZvFont& font, bool reusable);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
    // Fixed part plus the name as a BIFF8 string with a 1-byte count.
    int64_t TotalSizeNoHeaders() const override;

    TZvFont Font;
    bool Reusable = true;

private:
    TFontRecord() = default;
    TFontRecord(const TFontRecord&) = default;
    ~TFontRecord() override = default;
};

class TFontRecordList : public TBaseRecordList<TFontRecord> {
public:
    // Appends; answers the new font's BIFF index.
    int32_t AddFontRecord(TRecordPtr<TFontRecord> record);
    // The font of a BIFF index: index 4 and indexes out of range give the
    // first font, an empty list the default font.
    TZvFont GetFont(int32_t biffIndex) const;
};

} // namespace zv
