/*
 * Keeps a workbook palette as record bytes, with decoded copies beside them for quick reading.
 * Create first brings a body to full length, and the constructor then decodes each entry through
 * Refresh. From there SetColor updates the bytes, both colour arrays and the lookup set together.
 * These must stay in step, since GetRawColor reads the bytes while the other readers use the
 * decoded copies.
 */
#include "model/PaletteRecord.h"

#include <algorithm>

#include "core/DefaultPalette.h"
#include "core/ZuraVezException.h"

namespace zv {

std::vector<uint8_t> CompletePaletteBody(TByteSpan body)
{
    // The count is a little-endian word; a body too short to hold one counts as 0 and gets the
    // defaults.
    const uint16_t count = body.size() >= 2 ? static_cast<uint16_t>(body[0] | (body[1] << 8)) : 0;
    if (body.size() >= static_cast<size_t>(TPaletteRecord::FullBodySize) && count >= TPaletteRecord::ColorCount)
        return std::vector<uint8_t>(body.begin(), body.end());
    // Defaults are laid down first and the given bytes copied over them. A body with two colours
    // has 2 + 2 * 4 = 10 bytes, so entries 0 and 1 are its own and 2 to 55 are defaults.
    std::vector<uint8_t> out(TPaletteRecord::FullBodySize);
    std::span<const uint32_t, PaletteColorCount> defaults = DefaultPaletteRgb();
    for (size_t i = 0; i < PaletteColorCount; ++i) {
        const uint32_t rgb = defaults[i];
        out[2 + 4 * i] = static_cast<uint8_t>(rgb >> 16);
        out[3 + 4 * i] = static_cast<uint8_t>(rgb >> 8);
        out[4 + 4 * i] = static_cast<uint8_t>(rgb);
    }
    // Never more than the 56 entries of a full body.
    std::copy_n(body.begin(), std::min(body.size(), out.size()), out.begin());
    // The copy above may have brought in the body's smaller count, so the count is written last.
    out[0] = TPaletteRecord::ColorCount;
    out[1] = 0;
    return out;
}

// Refresh reads each of the ColorCount entries without a length check, so the data must already be
// complete.
TPaletteRecord::TPaletteRecord(int32_t id, std::vector<uint8_t> data) : TxBaseRecord(id, std::move(data))
{
    Refresh();
}

TRecordPtr<TPaletteRecord> TPaletteRecord::Create(int32_t id, std::vector<uint8_t> data)
{
    return TRecordPtr<TPaletteRecord>(new TPaletteRecord(id, CompletePaletteBody(data)));
}

TRecordPtr<TPaletteRecord> TPaletteRecord::CreateDefault() { return Create(RecordId, {}); }

TRecordPtr<TBaseRecord> TPaletteRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TPaletteRecord(*this)); }

// Needed after any change to Data that does not go through SetColor, or the decoded colours would
// be stale.
void TPaletteRecord::Refresh()
{
    colorSet_.clear();
    for (int32_t i = 0; i < ColorCount; ++i) {
        const size_t p = 2 + 4 * static_cast<size_t>(i);
        const TUIColor color = TUIColor::FromRgb(Data[p], Data[p + 1], Data[p + 2]);
        colors_[static_cast<size_t>(i)] = color;
        labColors_[static_cast<size_t>(i)] = TLabColor::FromColor(color);
        colorSet_.insert(color.ToArgbUnsigned());
    }
}

void TPaletteRecord::CheckIndex(int32_t index)
{
    if (index < 0 || index >= ColorCount)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Palette Color Index", 0, ColorCount - 1});
}

uint32_t TPaletteRecord::GetRawColor(int32_t index) const
{
    CheckIndex(index);
    return static_cast<uint32_t>(GetCardinal(2 + 4 * index));
}

TUIColor TPaletteRecord::GetColor(int32_t index) const
{
    CheckIndex(index);
    return colors_[static_cast<size_t>(index)];
}

TLabColor TPaletteRecord::GetLabColor(int32_t index) const
{
    CheckIndex(index);
    return labColors_[static_cast<size_t>(index)];
}

bool TPaletteRecord::ContainsColor(TUIColor color) const
{
    return !color.IsEmpty() && colorSet_.contains(color.ToArgbUnsigned());
}

void TPaletteRecord::SetColor(int32_t index, TUIColor color)
{
    // Checked before any write, so a bad index changes nothing.
    CheckIndex(index);
    const size_t p = 2 + 4 * static_cast<size_t>(index);
    Data[p] = color.GetR();
    Data[p + 1] = color.GetG();
    Data[p + 2] = color.GetB();
    const TUIColor old = colors_[static_cast<size_t>(index)];
    // Erasing by iterator takes out one entry, where erasing by value would take out every equal
    // one. The find relies on the set holding each current colour.
    colorSet_.erase(colorSet_.find(old.ToArgbUnsigned()));
    // Rebuilt from red, green and blue alone, so the cached colour equals what Refresh would
    // decode from the bytes.
    const TUIColor stored = TUIColor::FromRgb(color.GetR(), color.GetG(), color.GetB());
    colors_[static_cast<size_t>(index)] = stored;
    labColors_[static_cast<size_t>(index)] = TLabColor::FromColor(stored);
    colorSet_.insert(stored.ToArgbUnsigned());
    ++changes_;
}

// Built on the first call and then shared by all callers, hence the const reference.
const TPaletteRecord& GetDefaultPalette()
{
    static const TRecordPtr<TPaletteRecord> palette = TPaletteRecord::CreateDefault();
    return *palette;
}

} // namespace zv
