/*
 * Holds the properties of a shape in props_, keyed by id, and converts them from and to the body
 * of an OPT record. Decode reads a table of six-byte entries followed by the data of the complex
 * ones; Encode writes the same layout back. The typed getters go through Find and fall back to a
 * default when an entry is absent or of another kind. blipProps_ lists the ids whose current entry
 * is a blip reference, so Decode, Set and Remove update it together with props_.
 */
#include "drawing/officeart/ShapeOptions.h"

#include <algorithm>

#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/OptRecord.h"
#include "drawingmodel/shapes/ShapeOptionList.h"

namespace zv {

namespace {

[[noreturn]] void RaiseEscherError() { RaiseXlsAdapterError(XlsErr::EscherLoadError); }

// Reads the low byte first and does not check the range; callers make sure that the bytes exist.
uint16_t Word(TByteSpan b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

uint32_t Dword(TByteSpan b, size_t at) { return Word(b, at) | (uint32_t{Word(b, at + 2)} << 16); }

} // namespace

// The complex data of these ids is an array with a 6-byte header of its own, from which
// ComplexDataLength works out the length.
bool TShapeOptions::IsArrayOption(uint16_t id)
{
    switch (id) {
    case 325: case 326: case 337: case 338: case 341: case 343: case 407: case 463: case 899: case 928:
    case 1284: case 1288: case 1359: case 1423: case 1487: case 1551:
        return true;
    default:
        return false;
    }
}

// For arrays the length comes from the header, not from the stored value: 4 elements of 8 bytes
// give 4 * 8 + 6 = 38. With fewer than 6 bytes left the stored value is returned, and Decode then
// checks it against the data that remains.
uint64_t TShapeOptions::ComplexDataLength(uint16_t id, uint32_t value, TByteSpan data)
{
    if (value == 0 || !IsArrayOption(id) || data.size() < 6)
        return value;
    const uint64_t count = Word(data, 0);
    const int16_t size = static_cast<int16_t>(Word(data, 4));
    // A negative size stands for a quarter of its magnitude: -16 means 4 bytes an element.
    const uint64_t element = size < 0 ? static_cast<uint64_t>(-static_cast<int32_t>(size)) / 4 : size;
    return count * element + 6;
}

TShapeOptions TShapeOptions::Decode(TByteSpan body, int32_t count)
{
    TShapeOptions t;
    // The multiplication is done in 64 bits, so a large count cannot wrap and pass the test.
    if (count < 0 || static_cast<uint64_t>(count) * 6 > body.size())
        RaiseEscherError();
    // Complex data starts right after the table and follows the order of the entries, so cursor
    // advances by each length in turn.
    size_t cursor = static_cast<size_t>(count) * 6;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        const uint16_t w = Word(body, 6 * i);
        const uint16_t id = w & 0x3FFF;
        const uint32_t value = Dword(body, 6 * i + 2);
        TOptPropertyValue v;
        v.Number = value;
        if (w & 0x8000) {
            const uint64_t length = ComplexDataLength(id, value, body.subspan(cursor));
            // The length test keeps cursor within the body, which the subtraction and subspan rely
            // on. A complex entry whose id is already present is an error, whatever kind the
            // earlier one was.
            if (length > body.size() - cursor || t.props_.count(id))
                RaiseEscherError();
            v.Kind = TShapeOptionKind::Complex;
            // For complex entries bit 14 is only remembered, so that Encode can write it back.
            v.BlipFlag = (w & 0x4000) != 0;
            v.Data.assign(body.begin() + static_cast<std::ptrdiff_t>(cursor),
                          body.begin() + static_cast<std::ptrdiff_t>(cursor + length));
            cursor += length;
        } else if (w & 0x4000) {
            // Set for an empty reference too, and not cleared when a later entry replaces this
            // one.
            t.hasBlipRef_ = true;
            // Zero and values with the top bit set count as empty: 0xFFFFFFFF is -1 when signed.
            v.Kind = static_cast<int32_t>(value) <= 0 ? TShapeOptionKind::EmptyBlip : TShapeOptionKind::Blip;
            if (v.Kind == TShapeOptionKind::Blip && std::find(t.blipProps_.begin(), t.blipProps_.end(), id) ==
                                                        t.blipProps_.end())
                t.blipProps_.push_back(id);
        }
        // A later plain or blip entry of an id replaces the earlier one.
        if (v.Kind != TShapeOptionKind::Blip)
            std::erase(t.blipProps_, id);
        t.props_[id] = std::move(v);
    }
    return t;
}

TShapeOptions TShapeOptions::FromRecord(const TEscherRecord& opt)
{
    // A record of the OPT class decoded its table when it was read.
    if (const auto* decoded = dynamic_cast<const TEscherOPTRecord*>(&opt))
        return decoded->Options();
    // The upper twelve bits of Pre hold the entry count: 0x33 means three entries.
    return Decode(opt.GetData(), opt.Pre >> 4);
}

// The pointer leads into props_, so do not keep it across Set or Remove.
const TOptPropertyValue* TShapeOptions::Find(uint16_t id) const
{
    const auto it = props_.find(id);
    return it == props_.end() ? nullptr : &it->second;
}

int32_t TShapeOptions::GetInt(uint16_t id, int32_t def) const
{
    const TOptPropertyValue* v = Find(id);
    return v && v->Kind == TShapeOptionKind::Number ? static_cast<int32_t>(v->Number) : def;
}

uint32_t TShapeOptions::GetUInt(uint16_t id, uint32_t def) const
{
    const TOptPropertyValue* v = Find(id);
    return v && v->Kind == TShapeOptionKind::Number ? v->Number : def;
}

// The number is signed with 16 fraction bits: 0x00018000 is 1.5 and 0xFFFF8000 is -0.5.
double TShapeOptions::GetFixed(uint16_t id, double def) const
{
    const TOptPropertyValue* v = Find(id);
    return v && v->Kind == TShapeOptionKind::Number ? static_cast<int32_t>(v->Number) / 65536.0 : def;
}

// The upper half says which bits are stated. With mask 8, 0x00080008 is true, 0x00080000 is false,
// and 0 gives the default, or false without one.
bool TShapeOptions::GetFlag(uint16_t group, uint16_t mask, std::optional<bool> def) const
{
    const uint32_t value = GetUInt(group, 0);
    if (value & (uint32_t{mask} << 16))
        return (value & mask) == mask;
    return def.value_or(false);
}

// Tests the plain value without regard to use bits; an absent number counts as 0.
bool TShapeOptions::HasAllBits(uint16_t id, uint32_t mask) const { return (GetUInt(id, 0) & mask) == mask; }

const TBytes* TShapeOptions::GetComplex(uint16_t id) const
{
    const TOptPropertyValue* v = Find(id);
    return v && v->Kind == TShapeOptionKind::Complex ? &v->Data : nullptr;
}

std::u16string TShapeOptions::GetString(uint16_t id) const
{
    const TBytes* data = GetComplex(id);
    return data ? DecodeShapeOptionString(id, *data) : std::u16string();
}

// Removing the id first keeps it from being listed twice when one blip replaces another.
void TShapeOptions::Set(uint16_t id, TOptPropertyValue value)
{
    std::erase(blipProps_, id);
    if (value.Kind == TShapeOptionKind::Blip)
        blipProps_.push_back(id);
    props_[id] = std::move(value);
}

bool TShapeOptions::Remove(uint16_t id)
{
    std::erase(blipProps_, id);
    return props_.erase(id) > 0;
}

uint64_t TShapeOptions::EntrySize(uint16_t id) const
{
    const TOptPropertyValue* v = Find(id);
    if (!v)
        return 0;
    return v->Kind == TShapeOptionKind::Complex ? 6 + v->Data.size() : 6;
}

// Must agree with what Encode writes: six bytes an entry plus the complex data.
uint64_t TShapeOptions::BodySize() const
{
    uint64_t size = 0;
    for (const auto& [id, v] : props_)
        size += v.Kind == TShapeOptionKind::Complex ? 6 + v.Data.size() : 6;
    return size;
}

TBytes TShapeOptions::Encode() const
{
    TBytes body;
    body.reserve(BodySize());
    auto put = [&body](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            body.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (const auto& [id, v] : props_) {
        switch (v.Kind) {
        case TShapeOptionKind::Complex:
            put(id | 0x8000u | (v.BlipFlag ? 0x4000u : 0u), 2);
            // The length comes from Data, not from Number, which still holds the value read by
            // Decode or given to Set.
            put(static_cast<uint32_t>(v.Data.size()), 4);
            break;
        case TShapeOptionKind::Blip:
        case TShapeOptionKind::EmptyBlip:
            put(id | 0x4000u, 2);
            put(v.Number, 4);
            break;
        case TShapeOptionKind::Number:
            put(id, 2);
            put(v.Number, 4);
            break;
        }
    }
    // A second pass, because the data follows the whole table. It walks props_ in the same order
    // as the first, which is how Decode matches data to entries.
    for (const auto& [id, v] : props_)
        if (v.Kind == TShapeOptionKind::Complex)
            body.insert(body.end(), v.Data.begin(), v.Data.end());
    return body;
}

// The picture's own blip wins over the fill's; 0 means neither is present. The upper bound matters
// for values stored through Set, since Decode already marks larger ones as empty.
int32_t TShapeOptions::PictureBlipIndex() const
{
    for (uint16_t id : {uint16_t(Pib), uint16_t(FillBlip)}) {
        const TOptPropertyValue* v = Find(id);
        if (v && v->Kind == TShapeOptionKind::Blip && v->Number <= INT32_MAX)
            return static_cast<int32_t>(v->Number);
    }
    return 0;
}

} // namespace zv
