#pragma once
// PALETTE (0x0092): the 56 colours that colour indexes 8..63 name. A record
// read from a file is completed to 56 entries from the default palette; the
// colours are kept opaque, as a set and in Lab form for nearest-colour search.
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/ByteArray.h"
#include "core/LabColor.h"
#include "core/UIColor.h"
#include "model/BaseRecord.h"

namespace zv {

class TPaletteRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0092;
    static constexpr int32_t ColorCount = 56;
    static constexpr int32_t FullBodySize = 2 + 4 * ColorCount;

    // A body shorter than 226 bytes or with a count below 56 keeps its own
    // first entries (never more than 56) and takes the rest from the
    // default palette; its count becomes 56.
    static TRecordPtr<TPaletteRecord> Create(int32_t id, std::vector<uint8_t> data);
    // The default colours in a record of their own.
    static TRecordPtr<TPaletteRecord> CreateDefault();
    TRecordPtr<TBaseRecord> Clone() const override;

    // Entry 0..55 (colour index 8..63); another index: XlsErr 31.
    // Red in the low byte, then green, blue and the reserved byte.
    uint32_t GetRawColor(int32_t index) const;
    TUIColor GetColor(int32_t index) const;
    TLabColor GetLabColor(int32_t index) const;
    // An opaque colour equal to one of the 56.
    bool ContainsColor(TUIColor color) const;
    // Stores the red, green and blue of the colour; index as GetColor.
    void SetColor(int32_t index, TUIColor color);
    // Counts the changes made through SetColor.
    int32_t GetChangeCount() const { return changes_; }

private:
    explicit TPaletteRecord(int32_t id, std::vector<uint8_t> data);
    TPaletteRecord(const TPaletteRecord&) = default;
    ~TPaletteRecord() override = default;
    void Refresh();
    static void CheckIndex(int32_t index);

    std::unordered_multiset<uint32_t> colorSet_;
    std::array<TUIColor, ColorCount> colors_{};
    std::array<TLabColor, ColorCount> labColors_{};
    int32_t changes_ = 0;
};

// A PALETTE body of 226 bytes and 56 entries, completed as Create does.
std::vector<uint8_t> CompletePaletteBody(TByteSpan body);

// The palette of a workbook that stores none; shared, never changed.
const TPaletteRecord& GetDefaultPalette();

} // namespace zv
