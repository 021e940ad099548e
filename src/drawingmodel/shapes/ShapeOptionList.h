#pragma once
// The property bag of a drawing object keyed by OfficeArt property id, in
// the vocabulary a binary workbook's OPT record stores: numbers, 16.16 fixed
// point, boolean groups, strings, byte arrays, picture references and the
// shape hyperlink. Readers ask for typed values with a default, so that an
// absent property reads as the caller's value.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ByteArray.h"
#include "core/ZuraVezObject.h"
#include "drawingmodel/text/DrawingRichText.h"

namespace zv {

// The 14-bit OfficeArt property id.
using TShapeOption = int32_t;

enum class TShapeOptionType : int32_t { Fixed, Integer, Unsigned, Hyperlink, Bool, String, Bytes, Image, Unknown };

// The value type of an id; Unknown for ids not in the table.
TShapeOptionType GetShapeOptionType(TShapeOption id);
// The OfficeArt name of an id ("fillColor"); empty when it has none.
std::u16string_view GetShapeOptionName(TShapeOption id);
// The boolean group a member id belongs to and the member's bit in it: the
// group is the last id of the run of Bool ids from the member up. An id
// that is no Bool is its own group, bit 0.
void FindBoolGroup(TShapeOption member, TShapeOption& group, int32_t& bit);
// 16.16 fixed point from the low 32 bits, and back (-1.5 is -98304).
double FixedToDouble(int64_t value);
int64_t DoubleToFixed(double value);
// The text of a string property: 193 ASCII, 780 UTF-8, others UTF-16LE;
// trailing NULs off.
std::u16string DecodeShapeOptionString(TShapeOption id, const TBytes& bytes);
// The text with one NUL, encoded as DecodeShapeOptionString reads it.
TBytes EncodeShapeOptionString(TShapeOption id, std::u16string_view text);

enum class TShapeOptionValueKind : int32_t { Empty, Number, ByteArray, ImageByteArray };

// One value; copies share the byte array.
class TShapeOptionValue {
public:
    TShapeOptionValue() = default;
    static TShapeOptionValue Empty() { return {}; }
    static TShapeOptionValue FromNumber(int64_t number);
    // A 1-based index of the sheet's pictures.
    static TShapeOptionValue FromImageIndex(int64_t index);
    static TShapeOptionValue FromBytes(TBytes bytes);
    // ImageByteArray with the flag, else ByteArray.
    static TShapeOptionValue FromData(TBytes bytes, bool isImage);

    TShapeOptionValueKind Kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == TShapeOptionValueKind::Empty; }
    bool HasValue() const { return !IsEmpty(); }
    bool IsNumber() const { return kind_ == TShapeOptionValueKind::Number; }
    bool IsByteArray() const { return kind_ == TShapeOptionValueKind::ByteArray; }
    bool IsImageByteArray() const { return kind_ == TShapeOptionValueKind::ImageByteArray; }
    bool IsImageIndex() const { return isImageIndex_; }
    // Another kind: ZvErr 191 naming both kinds.
    void CheckKind(TShapeOptionValueKind kind) const;
    int64_t GetNumber() const;
    // The bytes of either byte-array kind; empty for the others.
    const TBytes& GetBytes() const;
    // The shape hyperlink a ByteArray holds: an HLINK body without its cell
    // range. A damaged one: XlsErr 14.
    TDrawingHyperlink GetHyperlink() const;
    // Neither empty, same kind, and the same number or the same shared
    // array (arrays read separately differ, whatever their contents).
    bool Equals(const TShapeOptionValue& other) const;

private:
    TShapeOptionValueKind kind_ = TShapeOptionValueKind::Empty;
    int64_t number_ = 0;
    std::shared_ptr<const TBytes> bytes_;
    bool isImageIndex_ = false;
};

class TShapeOptionList;
using IShapeOptionList = TRef<TShapeOptionList>;

class TShapeOptionList final : public TRefCountObject {
public:
    void SetValue(TShapeOption id, const TShapeOptionValue& value);
    void Remove(TShapeOption id);
    int32_t Count() const { return static_cast<int32_t>(index_.size()); }

    int64_t GetInt64(TShapeOption id, int64_t def) const;
    // A value equal to the default removes the id.
    void SetInt64(TShapeOption id, int64_t def, int64_t value);
    int64_t GetLong(TShapeOption id, int64_t def) const;
    int32_t GetInt(TShapeOption id, int32_t def) const;
    uint32_t GetUInt(TShapeOption id, uint32_t def) const;
    double GetFixed(TShapeOption id, double def) const;
    void SetFixed(TShapeOption id, double def, double value);

    // A flag of a group: its value bit when its use bit (bit + 16) is set.
    bool GetBoolBit(TShapeOption group, bool def, int32_t bit) const;
    void SetBoolBit(TShapeOption group, bool value, int32_t bit);
    bool GetBool(TShapeOption member, bool def) const;
    void SetBool(TShapeOption member, bool value);

    // One NUL added; 193 in ASCII, 780 in UTF-8, others UTF-16LE. An empty
    // text removes the id.
    void SetString(TShapeOption id, std::u16string_view text);
    // Trailing NULs off; the default unless the id holds a ByteArray.
    std::u16string GetString(TShapeOption id, std::u16string_view def) const;
    // A nil or empty array removes the id.
    void SetBytes(TShapeOption id, TBytes bytes, bool isImage);
    // The bytes of a ByteArray; empty otherwise.
    TBytes GetBytes(TShapeOption id) const;

    void SetHyperlink(const TDrawingHyperlink& link) { ownHyperlink_ = link; }
    // pihlShape (898) answers the hyperlink set here first; else a ByteArray
    // read as a shape hyperlink; else the default.
    TDrawingHyperlink GetHyperlink(TShapeOption id, const TDrawingHyperlink& def) const;
    void SetStopAlphas(TBytes alphas) { stopAlphas_ = std::move(alphas); }
    TBytes GetStopAlphas() const { return stopAlphas_; }

    // The bytes of a picture property: a ByteArray's own, or for a picture
    // index (1-based, the image flag set) the bytes the sheet's picture query
    // gives; empty for anything else.
    using TPictureBytes = std::function<TBytes(int64_t index)>;
    TBytes GetImageBytes(const TPictureBytes& picture, TShapeOption id) const;

    // Type-checked setters: an id of another type raises ZvErr 195 naming it.
    // Numbers set to 0 remove the id.
    void SetOptionNumber(TShapeOption id, double value);
    void SetOptionBool(TShapeOption id, bool value);
    void SetOptionHyperlink(TShapeOption id, const TDrawingHyperlink& link);
    void SetOptionString(TShapeOption id, std::u16string_view text);
    void SetOptionImage(TShapeOption id, TBytes bytes);
    void SetOptionBytes(TShapeOption id, TBytes bytes);

    // The ids in slot order: insertion order, a slot freed by a removal
    // taken by the next insertion.
    std::vector<TShapeOption> GetKeys() const;
    // Empty when absent.
    TShapeOptionValue TryGetValue(TShapeOption id) const;
    // A copy of every value (picture indexes keep their flag), the hyperlink
    // and the stop opacities.
    IShapeOptionList Clone() const;
    bool Equals(const TRefCountObject& other) const override;

private:
    const TShapeOptionValue* Find(TShapeOption id) const;
    void CheckType(TShapeOption id, TShapeOptionType type) const;

    TDrawingHyperlink ownHyperlink_;
    TBytes stopAlphas_;
    std::vector<std::optional<std::pair<TShapeOption, TShapeOptionValue>>> slots_;
    std::unordered_map<TShapeOption, size_t> index_;
};

IShapeOptionList NewShapeOptionList();

} // namespace zv
