/*
 * Holds a cell colour as a kind plus the one field that kind uses, and turns it into a displayable
 * colour or a file index. The factories and the record readers all end in Create, which normalises
 * the tint and the index, so later code can rely on its result. Resolving goes through
 * ToColorWithAutomatic, which asks the workbook for theme and palette entries and then applies the
 * tint. Writing goes the other way: GetBiffIndex and GetPaletteIndex search the palette when the
 * colour is not already an index. Comparison and hashing read just the field of the active kind.
 */
#include "core/ExcelColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/ColorIndexCache.h"
#include "core/ColorKindNames.h"
#include "core/DrawingColor.h"
#include "core/HslColor.h"
#include "core/ValueCompare.h"
#include "core/WorkbookColors.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// These fill the fields a kind does not use. kNoRgb has the same bits as opaque white, so kind_
// has to be checked before rgb_ means anything.
constexpr int64_t kNoRgb = 0xFFFFFFFF;
constexpr int32_t kNoIndex = -9;
constexpr int32_t kNoTheme = -1;
constexpr size_t kAutomaticHash = 6473;

double ClampTint(double tint)
{
    // A NaN tint from a file would make the colour unequal to itself.
    if (std::isnan(tint))
        return 0;
    // The NaN test has to come first, because clamp would pass a NaN through. Infinities end at -1
    // or 1.
    return std::clamp(tint, -1.0, 1.0);
}

// Tints count to 8 decimal digits, in comparisons and hashes alike.
int64_t TintKey(double tint) { return static_cast<int64_t>(std::nearbyint(tint * 1E8)); }

// The system colour (DrawingML numbering) an automatic kind resolves to; 0 for black.
int32_t SystemOfAutomatic(int32_t automaticKind)
{
    switch (automaticKind)
    {
    case 1: case 2: case 4: return 30;  // windowText
    case 3: case 5: case 8: return 29;  // windowFrame
    case 7: return 22;                  // infoText
    // Kinds 0 and 6 land here, as does any number outside 0..8.
    default: return 0;
    }
}

// Bounds-checked little-endian reads of record bytes.
void CheckRange(std::span<const uint8_t> data, int64_t pos, size_t size)
{
    // The order matters: a negative position is rejected before the unsigned cast, and a position
    // past the end before the subtraction, which would otherwise wrap. With 8 bytes, position 7
    // and size 2, 8 - 7 = 1 is less than 2 and raises.
    if (pos < 0 || static_cast<uint64_t>(pos) > data.size() || data.size() - static_cast<size_t>(pos) < size)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
}

uint8_t ReadByte(std::span<const uint8_t> data, int64_t pos)
{
    CheckRange(data, pos, 1);
    return data[static_cast<size_t>(pos)];
}

uint16_t ReadUInt16(std::span<const uint8_t> data, int64_t pos)
{
    CheckRange(data, pos, 2);
    const size_t p = static_cast<size_t>(pos);
    // Low byte first: the bytes 34 12 (hex) give 0x1234.
    return static_cast<uint16_t>(data[p] | (data[p + 1] << 8));
}

double ReadDouble(std::span<const uint8_t> data, int64_t pos)
{
    CheckRange(data, pos, 8);
    uint64_t bits = 0;
    // Starts at the highest byte and shifts down to the lowest, so the result does not depend on
    // the byte order of the machine.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | data[static_cast<size_t>(pos) + i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TExcelColor TExcelColor::Create(TColorType kind, int32_t automaticKind, int32_t theme, double tint,
                                int32_t storedIndex, int64_t rgb, bool keepIndex)
{
    TExcelColor c;
    c.kind_ = kind;
    c.tint_ = ClampTint(tint);
    c.automaticKind_ = automaticKind;
    c.rgb_ = rgb;
    if (kind == TColorType::Theme && (theme < 0 || theme > 11))
        RaiseZuraVezError(ZvErr::InvalidColorValue, {u"Theme"});
    c.theme_ = theme;
    // For example, index 57 becomes file index 64, the default foreground, and index 0 becomes
    // file index 7, which has no automatic kind of its own and gives AutoPlain.
    if (!keepIndex && kind == TColorType::Indexed && (storedIndex < 1 || storedIndex > 56))
    {
        c.kind_ = TColorType::Automatic;
        // The sum is made in 64 bits because adding 7 to an index near INT32_MAX would overflow 32
        // bits.
        c.automaticKind_ = AutomaticKindOfBiffIndex(static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(storedIndex) + 7, INT32_MIN, INT32_MAX)));
    }
    // Kept even when the kind has just changed to Automatic; comparisons and hashes of automatic
    // colours do not look at it.
    c.storedIndex_ = storedIndex;
    return c;
}

TExcelColor TExcelColor::FromArgbTint(uint32_t argb, double tint)
{
    return Create(TColorType::RGB, 0, kNoTheme, tint, kNoIndex, argb, false);
}

TExcelColor TExcelColor::FromRgbTint(int r, int g, int b, double tint)
{
    return FromArgbTint(TUIColor::FromRgb(r, g, b).ToArgbUnsigned(), tint);
}

TExcelColor TExcelColor::FromIndexTint(int32_t index, double tint)
{
    return Create(TColorType::Indexed, 0, kNoTheme, tint, index, kNoRgb, false);
}

TExcelColor TExcelColor::FromThemeTint(int32_t theme, double tint)
{
    return Create(TColorType::Theme, 0, theme, tint, kNoIndex, kNoRgb, false);
}

TExcelColor TExcelColor::FromAutomatic(int32_t automaticKind)
{
    // The kind is not range checked: an unknown number resolves to black and is written as 0x7FFF.
    return Create(TColorType::Automatic, automaticKind, kNoTheme, 0, kNoIndex, kNoRgb, false);
}

TExcelColor TExcelColor::FromBiffIndex(int32_t value)
{
    const int32_t index = value & 0x7FFF;
    // keepIndex is needed for file indexes 0..7, which are stored as -7..0 and would otherwise
    // turn automatic. File index 3 is stored as -4, reads as palette entry 4 in GetIndex, and is
    // written back as 3.
    if (index < 64)
        return Create(TColorType::Indexed, 0, kNoTheme, 0, index - 7, kNoRgb, true);
    return FromAutomatic(AutomaticKindOfBiffIndex(index));
}

int32_t TExcelColor::AutomaticKindOfBiffIndex(int32_t fileIndex)
{
    switch (fileIndex)
    {
    case 0x7FFF: return AutoFont;
    case 64: return AutoDefaultForeground;
    case 65: return AutoDefaultBackground;
    case 77: return AutoChartForeground;
    case 78: return AutoChartBackground;
    case 79: return AutoChartNeutral;
    case 81: return AutoTooltipText;
    case 127: return AutoWindowBackground;
    default: return AutoPlain;
    }
}

// AutoPlain and AutoFont share 0x7FFF, so a plain colour that is written and read back has kind
// AutoFont. The other kinds come back unchanged.
int32_t TExcelColor::BiffIndexOfAutomatic(int32_t automaticKind)
{
    switch (automaticKind)
    {
    case AutoDefaultForeground: return 64;
    case AutoDefaultBackground: return 65;
    case AutoChartForeground: return 77;
    case AutoChartBackground: return 78;
    case AutoChartNeutral: return 79;
    case AutoTooltipText: return 81;
    case AutoWindowBackground: return 127;
    default: return 0x7FFF;
    }
}

TExcelColor TExcelColor::ReadFromBiff(std::span<const uint8_t> data, int64_t typePos, int64_t tintPos, int32_t type,
                                      bool tint16, int64_t valuePos, int64_t rgbPos)
{
    if (type < 0)
        type = ReadUInt16(data, typePos);
    // The tint is read before the type is looked at, so data too short for it raises even for
    // types that ignore the tint.
    double tint = tint16 ? static_cast<int16_t>(ReadUInt16(data, tintPos)) / 32767.0 : ReadDouble(data, tintPos);
    // The 16-bit value -32768 gives about -1.00003, just below the range. A NaN double passes this
    // test and becomes 0 in Create.
    if (tint < -1)
        tint = -1;
    switch (type)
    {
    // A single byte reaches the automatic indexes up to 127, but not 0x7FFF. The tint is dropped.
    case 1: return FromBiffIndex(ReadByte(data, valuePos));
    case 2: {
        // One check covers the three direct reads below.
        CheckRange(data, rgbPos, 3);
        const size_t p = static_cast<size_t>(rgbPos);
        return FromRgbTint(data[p], data[p + 1], data[p + 2], tint);
    }
    case 3: {
        // A theme number past the scheme's twelve colours comes from a damaged
        // record: it reads as automatic, as a cell colour from an .xlsx does,
        // rather than failing the whole load.
        const int32_t theme = ReadByte(data, valuePos);
        return theme <= 11 ? FromThemeTint(theme, tint) : CreateAutomatic();
    }
    default: return CreateAutomatic();
    }
}

TExcelColor TExcelColor::ReadFromBiffShort(std::span<const uint8_t> data)
{
    return ReadFromBiff(data, 0, 2, -1, true, 4, 4);
}

void TExcelColor::CheckColorType(const char16_t* property, TColorType expected) const
{
    if (kind_ != expected)
        RaiseZuraVezError(ZvErr::WrongColorType, {std::u16string(u"TExcelColor.") + property,
                                       ColorKindName(static_cast<int32_t>(kind_)),
                                       ColorKindName(static_cast<int32_t>(expected))});
}

int64_t TExcelColor::GetRgb() const
{
    CheckColorType(u"RGB", TColorType::RGB);
    return rgb_;
}

int32_t TExcelColor::GetAutomaticKind() const
{
    CheckColorType(u"Automatic", TColorType::Automatic);
    return automaticKind_;
}

int32_t TExcelColor::GetIndex() const
{
    CheckColorType(u"Index", TColorType::Indexed);
    // Stored values -7..0 map to entries 1..8, the same entries that stored values 1..8 name.
    return storedIndex_ > 0 ? storedIndex_ : storedIndex_ + 8;
}

int32_t TExcelColor::GetTheme() const
{
    CheckColorType(u"Theme", TColorType::Theme);
    return theme_;
}

TUIColor TExcelColor::ApplyTint(TUIColor color, double tint)
{
    // Returning early keeps the exact colour, alpha included, which a trip through HSL might not.
    if (tint == 0)
        return color;
    const THslColor hsl = color.ToHsl();
    return THslColor::Create(hsl.Hue, hsl.Saturation, ApplyTintToLuminance(hsl.Luminance, tint)).ToColor();
}

TUIColor TExcelColor::ToColorWithAutomatic(const IWorkbookColors* workbook, TUIColor automaticColor) const
{
    // The caller's colour wins over the system colour, but still gets the tint.
    if (!automaticColor.IsEmpty() && kind_ == TColorType::Automatic)
        return ApplyTint(automaticColor, tint_);

    TUIColor result = automaticColor;
    switch (kind_)
    {
    case TColorType::Automatic: {
        const int32_t system = SystemOfAutomatic(automaticKind_);
        result = system > 0 ? TDrawingColor::SystemColor(system) : TUIColor::FromRgb(0, 0, 0);
        break;
    }
    case TColorType::RGB:
        // The stored alpha is ignored: 0x00FF0000 resolves to 0xFFFF0000.
        result = TUIColor::FromArgbUnsigned(static_cast<uint32_t>(rgb_) | 0xFF000000u);
        break;
    case TColorType::Theme:
        // A theme or palette number has no colour without a workbook, so the result is empty and
        // no tint is applied.
        if (workbook == nullptr)
            return TUIColor::CreateEmpty();
        result = workbook->ResolveThemeColor(theme_).ToColor(workbook);
        break;
    case TColorType::Indexed:
        if (workbook == nullptr)
            return TUIColor::CreateEmpty();
        result = workbook->GetPaletteColor(GetIndex());
        break;
    }
    return ApplyTint(result, tint_);
}

TUIColor TExcelColor::ToColor(const IWorkbookColors* workbook) const
{
    return ToColorWithAutomatic(workbook, TUIColor::CreateEmpty());
}

int32_t TExcelColor::GetBiffIndex(const IWorkbookColors* workbook, int32_t defaultAutomaticKind) const
{
    switch (kind_)
    {
    case TColorType::Automatic:
        // The default replaces just the plain kind 0; with a default of 2, a plain colour is
        // written as 64.
        return BiffIndexOfAutomatic(automaticKind_ != 0 ? automaticKind_ : defaultAutomaticKind);
    case TColorType::RGB:
    case TColorType::Theme:
        if (workbook == nullptr)
            return NoPaletteIndex;
        // Palette entries count from 1 and file indexes for them from 8, hence the 7.
        return workbook->FindNearestPaletteIndex(ToColor(workbook)) + 7;
    case TColorType::Indexed:
        return storedIndex_ + 7;
    }
    return 1;
}

int32_t TExcelColor::GetBiffIndexCached(const IWorkbookColors* workbook, int32_t defaultAutomaticKind,
                                        TColorIndexCache& cache) const
{
    // Here a missing workbook gives NoPaletteIndex for every kind, whereas GetBiffIndex still
    // answers for automatic and indexed colours.
    if (workbook == nullptr)
        return NoPaletteIndex;
    const int32_t version = workbook->GetPaletteVersion();
    const int32_t cachedEntry = cache.Index > 0 ? cache.Index : cache.Index + 8;
    // A hit needs the same colour, palette version, resolved theme colour and palette entry
    // colour. Automatic colours are written as 64 or more, so their cached entry is at least 57
    // and they miss each time. That matters because defaultAutomaticKind is not part of the cache.
    if (cache.PaletteVersion == version && cachedEntry >= 1 && cachedEntry <= 56 && cache.Color.Equal(*this) &&
        (kind_ != TColorType::Theme || workbook->ResolveThemeColor(theme_).Equal(cache.ThemeColor)) &&
        workbook->GetPaletteColor(cachedEntry).ToArgb() == cache.Argb)
        return cache.Index + 7;

    const int32_t result = GetBiffIndex(workbook, defaultAutomaticKind);
    const int32_t index = result - 7;
    const int32_t entry = index > 0 ? index : index + 8;
    cache.Color = *this;
    cache.PaletteVersion = version;
    // An entry outside 1..56 is not looked up in the palette; the resolved colour is stored in its
    // place.
    cache.Argb = entry >= 1 && entry <= 56 ? workbook->GetPaletteColor(entry).ToArgb() : ToColor(workbook).ToArgb();
    cache.Index = index;
    cache.ThemeColor = kind_ == TColorType::Theme ? workbook->ResolveThemeColor(theme_) : TDrawingColor();
    return result;
}

uint8_t TExcelColor::GetPaletteIndex(const IWorkbookColors* workbook) const
{
    switch (kind_)
    {
    case TColorType::Automatic: return 255;
    case TColorType::RGB:
    case TColorType::Theme:
        if (workbook == nullptr)
            return 0;
        // The result counts from 0, so palette entry 1 gives 0. The value 255 stands for
        // automatic.
        return static_cast<uint8_t>(workbook->FindNearestPaletteIndex(ToColor(workbook)) - 1);
    case TColorType::Indexed: return static_cast<uint8_t>(GetIndex() - 1);
    }
    return 255;
}

TExcelColor TExcelColor::AdaptToPalette(const IWorkbookColors* source, const IWorkbookColors* destination) const
{
    // RGB and theme colours hold no palette index, so they pass through unchanged.
    if (kind_ != TColorType::Indexed || source == nullptr || destination == nullptr)
        return *this;
    const TUIColor sourceColor = source->GetPaletteColor(GetIndex());
    if (destination->GetPaletteColor(GetIndex()) == sourceColor)
        return *this;
    // The tint stays: it lightens or darkens the palette colour in the source
    // too, and the copy must show what the source showed.
    return FromArgbTint(sourceColor.ToArgbUnsigned(), tint_);
}

int TExcelColor::CompareTo(const TExcelColor& other) const
{
    using valuecmp::CompareOrdinal;
    if (int c = CompareOrdinal(static_cast<int32_t>(kind_), static_cast<int32_t>(other.kind_)); c != 0)
        return c;
    // Tints are compared as rounded keys: 0.5 and 0.500000001 both give 50000000 and count as
    // equal.
    if (int c = CompareOrdinal(TintKey(tint_), TintKey(other.tint_)); c != 0)
        return c;
    switch (kind_)
    {
    case TColorType::Automatic: return CompareOrdinal(automaticKind_, other.automaticKind_);
    case TColorType::RGB:
        return CompareOrdinal(static_cast<uint64_t>(rgb_), static_cast<uint64_t>(other.rgb_));
    case TColorType::Theme: return CompareOrdinal(theme_, other.theme_);
    case TColorType::Indexed: return CompareOrdinal(storedIndex_, other.storedIndex_);
    }
    return 0;
}

// Must use the same fields and the same tint rounding as CompareTo, or equal colours could get
// different hashes. The kind is mixed in so that theme 3 and index 3 do not feed the same values.
size_t TExcelColor::GetHashCode() const
{
    using valuecmp::HashCombine;
    using valuecmp::HashOf;
    int64_t value = 0;
    switch (kind_)
    {
    case TColorType::Automatic: value = automaticKind_; break;
    case TColorType::RGB: value = rgb_; break;
    case TColorType::Theme: value = theme_; break;
    case TColorType::Indexed: value = storedIndex_; break;
    }
    size_t h = HashOf(static_cast<int32_t>(kind_));
    h = HashCombine(h, HashOf(value));
    return HashCombine(h, HashOf(TintKey(tint_)));
}

bool TExcelColor::SameColor(const TExcelColor& other) const
{
    // The automatic kind and the tint are both ignored here, unlike in Equal.
    if (kind_ == TColorType::Automatic && other.kind_ == TColorType::Automatic)
        return true;
    return Equal(other);
}

size_t TExcelColor::SameColorHash() const
{
    // Automatic colours that SameColor treats as equal need one shared hash, so the kind and tint
    // must stay out of it.
    return kind_ == TColorType::Automatic ? kAutomaticHash : GetHashCode();
}

} // namespace zv
