#pragma once
// The property table of a shape's OPT record (0xF00B): entries by
// OfficeArt property id, each a number, a blip store reference or complex
// data that follows the entry table in the body.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteArray.h"

namespace zv {

class TEscherRecord;

enum class TShapeOptionKind { Number, Blip, EmptyBlip, Complex };

struct TOptPropertyValue {
    TShapeOptionKind Kind = TShapeOptionKind::Number;
    uint32_t Number = 0;  // the value; a blip's 1-based store index
    TBytes Data;          // complex data
    bool BlipFlag = false;
};

class TShapeOptions {
public:
    // Property ids the drawing asks for.
    enum : uint16_t {
        Pib = 260, PibName = 261, PictureTransparent = 263, PictureContrast = 264, PictureBrightness = 265,
        PictureGamma = 266, BlipBooleans = 319, FillColor = 385, FillBlip = 390,
        FillShadeColors = 407, LineColor = 448, LineWidth = 459, WzName = 896, WzDescription = 897
    };

    // count entries of 6 bytes, then the complex data in entry order. An
    // entry table or complex data past the body, or complex data of one id
    // twice: XlsErr 20. A plain or blip entry replaces an earlier one.
    static TShapeOptions Decode(TByteSpan body, int32_t count);
    // The table of an OPT record (its instance counts the entries).
    static TShapeOptions FromRecord(const TEscherRecord& opt);

    int32_t Count() const { return static_cast<int32_t>(props_.size()); }
    const std::map<uint16_t, TOptPropertyValue>& Props() const { return props_; }
    const TOptPropertyValue* Find(uint16_t id) const;
    // Ids of the blip references to the store, in the order met.
    const std::vector<uint16_t>& BlipProps() const { return blipProps_; }
    // Any blip entry was read, an empty one included: the default of the
    // picture lock flags.
    bool HasBlipRef() const { return hasBlipRef_; }

    int32_t GetInt(uint16_t id, int32_t def) const;
    uint32_t GetUInt(uint16_t id, uint32_t def) const;
    // 16.16 fixed point.
    double GetFixed(uint16_t id, double def) const;
    // A boolean of a group property: the mask's use bits (mask << 16) say
    // whether the value bits count; else the default (false without one).
    bool GetFlag(uint16_t group, uint16_t mask, std::optional<bool> def = {}) const;
    bool HasAllBits(uint16_t id, uint32_t mask) const;
    // Complex text: 193 ASCII, 780 UTF-8, others UTF-16LE; trailing NULs off.
    std::u16string GetString(uint16_t id) const;
    const TBytes* GetComplex(uint16_t id) const;
    // The picture's 1-based store index: the picture blip, else the fill
    // blip; 0 without one.
    int32_t PictureBlipIndex() const;

    // Length of an entry's complex data: the array ids measure their data
    // by its own header (count × element size + 6); others by the value.
    static bool IsArrayOption(uint16_t id);
    static uint64_t ComplexDataLength(uint16_t id, uint32_t value, TByteSpan data);

    // --- Editing ---------------------------------------------------------
    // Replaces the id's value; the blip list follows (a blip entry is
    // listed once, whatever it replaced).
    void Set(uint16_t id, TOptPropertyValue value);
    // False when the id was absent.
    bool Remove(uint16_t id);
    void SetHasBlipRef(bool value) { hasBlipRef_ = value; }
    // Bytes of the id's entry in the body: 0 absent, 6 simple, 6 + data.
    uint64_t EntrySize(uint16_t id) const;
    uint64_t BodySize() const;
    // The body: the entries by ascending id, then the complex data in the
    // same order (a complex entry's value is its data length).
    TBytes Encode() const;

private:
    std::map<uint16_t, TOptPropertyValue> props_;
    std::vector<uint16_t> blipProps_;
    bool hasBlipRef_ = false;
};

} // namespace zv
