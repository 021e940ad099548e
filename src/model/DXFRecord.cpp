/*
 * Reads a differential format from its BIFF8 bytes, compares and hashes formats by value, and
 * keeps a list that can find an equal one. Reading walks a run of typed properties; a property
 * creates the font or border block it needs, stores its value and sets the flag that says the
 * value is given. Equals and GetHashCode go by those flags, and the list's cache depends on the
 * two agreeing. After a removal the cache is emptied and then rebuilt at the next look-up.
 */
#include "model/DXFRecord.h"

#include <algorithm>
#include <cstring>

#include "core/ByteReader.h"
#include "core/ExcelGradient.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// A style of 0 means no line, so the colour is ignored. SideHash makes the same exception, and the
// two have to stay in step.
bool SideEqual(const TZvOneBorder& a, const TZvOneBorder& b)
{
    return a.Style == b.Style && (a.Style == 0 || a.Color == b.Color);
}

uint64_t SideHash(const TZvOneBorder& s)
{
    return s.Style == 0 ? 0 : CombineHashes({uint64_t(s.Style), s.Color.GetHashCode()});
}

// Colour of a property: type in bits 1-7 of byte 0, index at 1, 16-bit tint
// at 2, red, green, blue at 4.
TExcelColor ReadColor(TByteReader& r, size_t at)
{
    // The low bit of byte 0 is not part of the type: a byte of 5 gives type 2, an RGB colour.
    const uint8_t type = r.U8At(at) >> 1;
    const uint8_t index = r.U8At(at + 1);
    // Scales the signed 16-bit tint to -1..1, so 16384 gives about 0.5. The negative range is one
    // step longer: -32768 comes out just below -1 and is clamped.
    double tint = static_cast<int16_t>(r.U16At(at + 2)) / 32767.0;
    if (tint < -1)
        tint = -1;
    switch (type) {
    case 1: return TExcelColor::FromBiffIndex(index);
    case 2: return TExcelColor::FromRgbTint(r.U8At(at + 4), r.U8At(at + 5), r.U8At(at + 6), tint);
    // A theme number past the scheme's twelve colours reads as automatic, as
    // in the other colour records, rather than failing the load.
    case 3:
        if (index <= 11)
            return TExcelColor::FromThemeTint(index, tint);
        return TExcelColor::FromAutomatic(TExcelColor::AutoPlain);
    default: return TExcelColor::FromAutomatic(TExcelColor::AutoPlain);
    }
}

TZvOneBorder ReadBorder(TByteReader& r, size_t at)
{
    TZvOneBorder side;
    side.Color = ReadColor(r, at);
    // The colour uses bytes 0 to 6 and byte 7 is passed over.
    side.Style = r.U16At(at + 8);
    return side;
}

// A 16-bit count of UTF-16 units comes first, then the units: a count of 3 at offset 10 reads
// offsets 12, 14 and 16.
std::u16string ReadText(TByteReader& r, size_t at)
{
    const uint16_t count = r.U16At(at);
    std::u16string text(count, u'\0');
    for (uint16_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(r.U16At(at + 2 + 2 * size_t{i}));
    return text;
}

// Joins two 32-bit halves, the low one first, and copies the bits. A cast of the integer would
// convert its value instead of reinterpreting it.
double ReadDouble(TByteReader& r, size_t at)
{
    const uint64_t bits = uint64_t{r.U32At(at)} | (uint64_t{r.U32At(at + 4)} << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The mask bit is set for off as well as on, which tells a format that turns italic off from one
// that does not mention italic.
void SetStyleBit(TDXFRecord& dxf, TFontStyle style, bool on)
{
    if (on)
        dxf.Font.Style.Include(style);
    else
        dxf.Font.Style.Exclude(style);
    dxf.FontOptions.StyleMask |= static_cast<uint16_t>(1u << static_cast<unsigned>(style));
}

} // namespace

// The two lines count even when they are not flagged as given, unlike the sides in
// TDXFRecord::Equals. The hash below takes in the same four values.
bool TZvOutsideBorders::Equals(const TZvOutsideBorders& other) const
{
    return SideEqual(Horizontal, other.Horizontal) && SideEqual(Vertical, other.Vertical) &&
           HorizontalGiven == other.HorizontalGiven && VerticalGiven == other.VerticalGiven;
}

size_t TZvOutsideBorders::GetHashCode() const
{
    return CombineHashes({SideHash(Horizontal), SideHash(Vertical), uint64_t(HorizontalGiven), uint64_t(VerticalGiven)});
}

TDXFRecord::TDXFRecord() = default;

// NumberFormat and OutsideBorders are held by pointer and are duplicated, so that a copy can
// change without touching its source. As the members are listed by hand, one left out here would
// silently start at its default in a copy.
TDXFRecord::TDXFRecord(const TDXFRecord& other)
    : TBaseRecord(other), Font(other.Font), FontOptions(other.FontOptions),
      NumberFormat(other.NumberFormat ? StaticRecordCast<TFormatRecord>(other.NumberFormat->Clone()) : nullptr),
      Fill(other.Fill), FillOptions(other.FillOptions), Alignment(other.Alignment),
      AlignmentGiven(other.AlignmentGiven), Borders(other.Borders), BorderOptions(other.BorderOptions),
      OutsideBorders(other.OutsideBorders ? std::make_unique<TZvOutsideBorders>(*other.OutsideBorders) : nullptr),
      Locked(other.Locked), Hidden(other.Hidden), LockedGiven(other.LockedGiven), HiddenGiven(other.HiddenGiven),
      KeptXml(other.KeptXml)
{
}

TRecordPtr<TDXFRecord> TDXFRecord::Create() { return TRecordPtr<TDXFRecord>(new TDXFRecord()); }

TRecordPtr<TBaseRecord> TDXFRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TDXFRecord(*this)); }

// If the bytes are damaged the exception passes through, and the smart pointer releases the partly
// read record.
TRecordPtr<TDXFRecord> TDXFRecord::CreateFromBiff8(std::span<const uint8_t> data)
{
    TRecordPtr<TDXFRecord> r = Create();
    r->LoadFromBiff8(data);
    return r;
}

// Call this before setting a font flag: on an undefined font it resets FontOptions, and a flag set
// earlier would be lost. Once the font is defined it changes nothing, so font properties can
// arrive in whatever order.
void TDXFRecord::EnsureFont()
{
    if (Font.IsDefined())
        return;
    Font = TZvFont::CreateDefault();
    FontOptions = TDxfFontOptions{};
    FontOptions.Present = true;
}

// Goes by Present and leaves Borders as they are. If those are still unset, a later EnsureBorders
// starts the flags and the inner lines afresh.
void TDXFRecord::EnsureBorderOptions()
{
    if (BorderOptions.Present)
        return;
    BorderOptions = TDxfBorderOptions{};
    BorderOptions.Present = true;
    OutsideBorders = std::make_unique<TZvOutsideBorders>();
}

// Goes by whether Borders are set. Call it before setting a border flag or using OutsideBorders,
// since the first call replaces the flags and is what makes that pointer non-null.
void TDXFRecord::EnsureBorders()
{
    if (!Borders.IsUnset())
        return;
    Borders = TZvBorders::CreateDefault();
    BorderOptions = TDxfBorderOptions{};
    BorderOptions.Present = true;
    OutsideBorders = std::make_unique<TZvOutsideBorders>();
}

// The property count is at byte 16 and the properties start at 18. A property has a 16-bit type, a
// 16-bit length that includes this 4-byte header, then its value: one of length 8 at 18 is
// followed by the next at 26. A bad length fails the load, while a bad gradient value is reported
// and costs the gradient alone.
void TDXFRecord::LoadFromBiff8(std::span<const uint8_t> data)
{
    TByteReader r(data, XlsErr::InvalidFile);
    const uint16_t count = r.U16At(16);
    // Serves formats that give colours without a pattern. FillOptions.Pattern stays false, so it
    // does not pass for a given pattern.
    Fill.Pattern = TZvFillPattern::PatternSolid;
    TGradientStops stops;
    std::shared_ptr<IExcelGradient> gradient;
    std::u16string formatText;
    // -1 means that no id was read; a real one comes from 16 bits and cannot be negative.
    int32_t formatId = -1;
    // Shared by the gradient and stop cases, so a record with several bad values reports the first
    // one only.
    bool badStop = false;
    size_t at = 18;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t type = r.U16At(at);
        const uint16_t length = r.U16At(at + 2);
        // A length below its own header would read the same bytes again
        // (or step back): the record is damaged.
        if (length < 4 || at + length > data.size())
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        const size_t d = at + 4;
        switch (type) {
        // The stored pattern number is one below the one kept in memory: 0 becomes 1.
        case 0: Fill.Pattern = r.U8At(d) + 1; FillOptions.Pattern = true; break;
        case 1: Fill.FgColor = ReadColor(r, d); FillOptions.Foreground = true; break;
        case 2: Fill.BgColor = ReadColor(r, d); FillOptions.Background = true; break;
        case 3: {
            const uint8_t kind = r.U8At(d);
            gradient.reset();
            // The gradient pointer is assigned after its values have been accepted, so an
            // exception leaves it null.
            try {
                if (kind == 0) {
                    auto linear = std::make_shared<TExcelLinearGradient>();
                    linear->SetRotationAngle(ReadDouble(r, d + 4));
                    gradient = linear;
                } else if (kind == 1) {
                    auto path = std::make_shared<TExcelRectangularGradient>();
                    path->SetLeft(ReadDouble(r, d + 12));
                    path->SetRight(ReadDouble(r, d + 20));
                    path->SetTop(ReadDouble(r, d + 28));
                    path->SetBottom(ReadDouble(r, d + 36));
                    gradient = path;
                }
            } catch (const EZuraVezCoreException& e) {
                // An edge outside 0..1 (or NaN) costs the gradient alone, as
                // a bad stop does.
                if (!badStop)
                    ReportInvalidValue(e.Message());
                badStop = true;
            }
            Fill.SetGradient(gradient.get());
            // An unknown kind or a rejected gradient still leaves the fill marked as a gradient,
            // with no gradient object behind it.
            if (!gradient)
                Fill.Pattern = TZvFillPattern::PatternGradient;
            FillOptions.Pattern = true;
            break;
        }
        case 4: {
            // Bounds what a damaged record can pile up: one stop past the limit fails the load.
            if (stops.size() >= static_cast<size_t>(IExcelGradient::MaxStopCount))
                RaiseXlsAdapterError(XlsErr::InvalidFile);
            // The colour lies behind the position, an 8-byte double that starts at 2 and ends
            // before 10.
            const TExcelColor color = ReadColor(r, d + 10);
            const double position = ReadDouble(r, d + 2);
            try {
                stops.push_back(TGradientStop::Create(color, position));
            } catch (const EZuraVezCoreException& e) {
                // The gradient is dropped, the rest of the format kept.
                if (!badStop)
                    ReportInvalidValue(e.Message());
                badStop = true;
            }
            break;
        }
        case 5: EnsureFont(); Font.Color = ReadColor(r, d); FontOptions.Color = true; break;
        case 6: EnsureBorders(); Borders.Top = ReadBorder(r, d); BorderOptions.Top = true; break;
        case 7: EnsureBorders(); Borders.Bottom = ReadBorder(r, d); BorderOptions.Bottom = true; break;
        case 8: EnsureBorders(); Borders.Left = ReadBorder(r, d); BorderOptions.Left = true; break;
        case 9: EnsureBorders(); Borders.Right = ReadBorder(r, d); BorderOptions.Right = true; break;
        case 10: EnsureBorders(); Borders.Diagonal = ReadBorder(r, d); BorderOptions.Diagonal = true; break;
        case 11:
            // The lines between cells are kept apart from the sides, with flags of their own. This
            // call makes sure that their block exists.
            EnsureBorders();
            OutsideBorders->Vertical = ReadBorder(r, d);
            OutsideBorders->VerticalGiven = true;
            break;
        case 12:
            EnsureBorders();
            OutsideBorders->Horizontal = ReadBorder(r, d);
            OutsideBorders->HorizontalGiven = true;
            break;
        case 15: Alignment.HAlignment = r.U8At(d); AlignmentGiven.HAlignment = true; break;
        case 16: Alignment.VAlignment = r.U8At(d); AlignmentGiven.VAlignment = true; break;
        case 17: Alignment.Rotation = r.U8At(d); AlignmentGiven.Rotation = true; break;
        case 18: Alignment.Indent = r.U8At(d); AlignmentGiven.Indent = true; break;
        case 19: Alignment.ReadingOrder = r.U8At(d); AlignmentGiven.ReadingOrder = true; break;
        case 20: Alignment.WrapText = r.U8At(d) == 1; AlignmentGiven.WrapText = true; break;
        case 22: Alignment.ShrinkToFit = r.U8At(d) == 1; AlignmentGiven.ShrinkToFit = true; break;
        case 24: EnsureFont(); Font.Name = ReadText(r, d); FontOptions.Name = true; break;
        // The value is a font weight. 700 turns bold on; another weight, such as 400, turns it off
        // and still counts as given.
        case 25: EnsureFont(); SetStyleBit(*this, TFontStyle::Bold, r.U16At(d) == 700); break;
        case 26:
            EnsureFont();
            switch (r.U16At(d)) {
            case 1: Font.Underline = TUnderlineKind::Single; break;
            case 2: Font.Underline = TUnderlineKind::Double; break;
            case 0x21: Font.Underline = TUnderlineKind::SingleAccounting; break;
            case 0x22: Font.Underline = TUnderlineKind::DoubleAccounting; break;
            // An unknown code reads as no underline, and the underline still counts as given.
            default: Font.Underline = TUnderlineKind::None; break;
            }
            FontOptions.Underline = true;
            break;
        case 27: {
            EnsureFont();
            const uint8_t v = r.U8At(d);
            // One value drives two bits and marks both as given, so 0 says that the text is
            // neither superscript nor subscript.
            SetStyleBit(*this, TFontStyle::Superscript, v == 1);
            SetStyleBit(*this, TFontStyle::Subscript, v == 2);
            break;
        }
        case 28: EnsureFont(); SetStyleBit(*this, TFontStyle::Italic, r.U8At(d) == 1); break;
        case 29: EnsureFont(); SetStyleBit(*this, TFontStyle::StrikeOut, r.U8At(d) == 1); break;
        case 30: EnsureFont(); SetStyleBit(*this, TFontStyle::Outline, r.U8At(d) == 1); break;
        case 31: EnsureFont(); SetStyleBit(*this, TFontStyle::Shadow, r.U8At(d) == 1); break;
        case 32: EnsureFont(); SetStyleBit(*this, TFontStyle::Condense, r.U8At(d) == 1); break;
        case 33: EnsureFont(); SetStyleBit(*this, TFontStyle::Extend, r.U8At(d) == 1); break;
        case 34: EnsureFont(); Font.CharSet = r.U8At(d); FontOptions.CharSet = true; break;
        case 35: EnsureFont(); Font.Family = r.U8At(d); FontOptions.Family = true; break;
        case 36:
            EnsureFont();
            Font.Size = static_cast<int32_t>(r.U32At(d));
            FontOptions.Size = true;
            break;
        case 37: {
            EnsureFont();
            const uint8_t v = r.U8At(d);
            Font.Scheme = v == 1 ? TFontSchemeKind::Major : v == 2 ? TFontSchemeKind::Minor : TFontSchemeKind::None;
            FontOptions.Scheme = true;
            break;
        }
        case 38: formatText = ReadText(r, d); break;
        case 41: formatId = r.U16At(d); break;
        case 42: Alignment.RelativeIndent = r.U16At(d); AlignmentGiven.RelativeIndent = true; break;
        case 43: Locked = r.U8At(d) == 1; LockedGiven = true; break;
        case 44: Hidden = r.U8At(d) == 1; HiddenGiven = true; break;
        // Types without a case are stepped over by their length, so the rest of the record can
        // still be read.
        default: break;
        }
        at += length;
    }
    // Done after the loop because the bad value may have been read before the gradient was
    // created.
    if (badStop && gradient) {
        gradient.reset();
        Fill.SetGradient(nullptr);
    }
    // Stops are collected apart from the gradient and joined to it here, so they may come before
    // or after it in the record. If a later property set another pattern, they are not used.
    if (Fill.Pattern == TZvFillPattern::PatternGradient && gradient) {
        gradient->SetStops(std::move(stops));
        Fill.SetGradient(gradient.get());
    }
    // Both halves are needed: a text without an id, or an id without a text, leaves NumberFormat
    // as it was.
    if (!formatText.empty() && formatId >= 0)
        NumberFormat = TFormatRecord::Create(std::move(formatText), u"", false, formatId);
}

bool TDxfFontOptions::Equal(const TDxfFontOptions& b) const
{
    // The masks themselves: a format that sets only bold is not one that
    // sets only italic, whatever bits the two fonts hold.
    return Name == b.Name && Size == b.Size && Color == b.Color && StyleMask == b.StyleMask &&
           Underline == b.Underline && Family == b.Family && CharSet == b.CharSet && Scheme == b.Scheme;
}

size_t TDxfFontOptions::GetHashCode() const
{
    // Seven flags take bits 0 to 6 and the 16-bit mask starts at bit 7, so nothing overlaps:
    // colour with a style mask of 1 gives 4 + 128 = 132.
    const unsigned flags = Name | Size << 1 | Color << 2 | Underline << 3 | Family << 4 | CharSet << 5 |
                           Scheme << 6 | unsigned{StyleMask} << 7;
    return static_cast<size_t>(CombineHashes({flags}));
}

size_t TDxfBorderOptions::GetHashCode() const
{
    // One bit per flag: left and bottom give 1 + 8 = 9.
    const unsigned flags = Left | Right << 1 | Top << 2 | Bottom << 3 | Diagonal << 4 | DiagonalStyle << 5;
    return static_cast<size_t>(CombineHashes({flags}));
}

// Font, fill and side values count where their flag is set; alignment, protection and the inner
// lines are compared whole. Whatever is ignored here must not influence GetHashCode, or equal
// formats would not find each other in the cache.
bool TDXFRecord::Equals(const TDXFRecord& o) const
{
    // 1. Font.
    const bool fontEmpty = !FontOptions.Present || FontOptions.IsEmpty();
    // A font block that is absent and one without flags mean the same, so what the two fonts hold
    // is not looked at then.
    const bool otherFontEmpty = !o.FontOptions.Present || o.FontOptions.IsEmpty();
    if (fontEmpty != otherFontEmpty)
        return false;
    if (!fontEmpty) {
        const TDxfFontOptions& a = FontOptions;
        if (!a.Equal(o.FontOptions))
            return false;
        if (Font.IsUndefined() != o.Font.IsUndefined())
            return false;
        if (Font.IsDefined()) {
            // The flags are known to match by now, so one side's are enough. Style bits are XORed
            // and then masked: 3 against 1 leaves 2, which a mask of 1 removes, so the fonts count
            // as equal when bold alone is given.
            if ((a.Name && Font.Name != o.Font.Name) || (a.Size && Font.Size != o.Font.Size) ||
                (a.Color && Font.Color != o.Font.Color) || ((Font.Style.Bits() ^ o.Font.Style.Bits()) & a.StyleMask) != 0 ||
                (a.Underline && Font.Underline != o.Font.Underline) || (a.Family && Font.Family != o.Font.Family) ||
                (a.CharSet && Font.CharSet != o.Font.CharSet) || (a.Scheme && Font.Scheme != o.Font.Scheme))
                return false;
        }
    }
    // 2. Number format.
    if (!NumberFormat != !o.NumberFormat || (NumberFormat && !NumberFormat->Equals(*o.NumberFormat)))
        return false;
    // 3. Fill.
    if (!(FillOptions == o.FillOptions))
        return false;
    // Turned off below for no pattern and for a gradient, where foreground and background do not
    // count.
    bool compareColors = true;
    if (FillOptions.Pattern) {
        if (Fill.Pattern == TZvFillPattern::PatternNone) {
            if (o.Fill.Pattern != TZvFillPattern::PatternNone)
                return false;
            compareColors = false;
        } else if (Fill.Pattern != o.Fill.Pattern) {
            return false;
        } else if (Fill.Pattern == TZvFillPattern::PatternGradient) {
            const IExcelGradient* g1 = Fill.GetGradient();
            const IExcelGradient* g2 = o.Fill.GetGradient();
            // Two gradient fills without a gradient object are equal; one with and one without are
            // not.
            if (!g1 != !g2 || (g1 && !g1->Equals(*g2)))
                return false;
            compareColors = false;
        }
    }
    if (compareColors) {
        if (FillOptions.Foreground && Fill.FgColor != o.Fill.FgColor)
            return false;
        // Under a solid pattern a different background still counts as equal. Without a given
        // pattern, both colours are compared if flagged.
        const bool bothSolid = FillOptions.Pattern && Fill.Pattern == TZvFillPattern::PatternSolid &&
                               o.Fill.Pattern == TZvFillPattern::PatternSolid;
        if (FillOptions.Background && !bothSolid && Fill.BgColor != o.Fill.BgColor)
            return false;
    }
    // 4. Alignment.
    if (!(Alignment == o.Alignment) || !(AlignmentGiven == o.AlignmentGiven))
        return false;
    // 5. Borders.
    const bool bordersEmpty = !BorderOptions.Present || BorderOptions.IsEmpty();
    // As with the font, absent borders and borders without flags count as the same.
    const bool otherBordersEmpty = !o.BorderOptions.Present || o.BorderOptions.IsEmpty();
    if (bordersEmpty != otherBordersEmpty || BorderOptions.NotEqual(o.BorderOptions))
        return false;
    if (Borders.IsUnset() != o.Borders.IsUnset())
        return false;
    if (Borders.IsSet()) {
        const TDxfBorderOptions& f = BorderOptions;
        if ((f.Left && !SideEqual(Borders.Left, o.Borders.Left)) ||
            (f.Right && !SideEqual(Borders.Right, o.Borders.Right)) ||
            (f.Top && !SideEqual(Borders.Top, o.Borders.Top)) ||
            (f.Bottom && !SideEqual(Borders.Bottom, o.Borders.Bottom)) ||
            (f.Diagonal && !SideEqual(Borders.Diagonal, o.Borders.Diagonal)) ||
            (f.DiagonalStyle && Borders.DiagonalStyle != o.Borders.DiagonalStyle))
            return false;
    }
    // 6. Outside borders.
    if (OutsideBorders && o.OutsideBorders) {
        // Reached when both blocks exist. The branches below make a missing block equal to an
        // empty one, whichever side lacks it.
        if (!OutsideBorders->Equals(*o.OutsideBorders))
            return false;
    } else if (OutsideBorders && !OutsideBorders->IsEmpty()) {
        return false;
    } else if (o.OutsideBorders && !o.OutsideBorders->IsEmpty()) {
        return false;
    }
    // 7. Protection; 8. kept elements.
    return Locked == o.Locked && Hidden == o.Hidden && LockedGiven == o.LockedGiven &&
           HiddenGiven == o.HiddenGiven && KeptXml == o.KeptXml;
}

// Parts that Equals ignores are replaced by fixed numbers, so they cannot split equal formats.
// Some things that Equals does compare, such as the contents of a gradient and AlignmentGiven, are
// left out: that can cause collisions, which Equals then settles, but no wrong match.
size_t TDXFRecord::GetHashCode() const
{
    uint64_t font = 0x51;
    const bool fontEmpty = !FontOptions.Present || FontOptions.IsEmpty();
    if (!fontEmpty && Font.IsDefined()) {
        const TDxfFontOptions& a = FontOptions;
        // Style bits outside the mask are dropped as in Equals: bits 3 and bits 1 both go in as 1
        // under a mask of 1.
        font = CombineHashes({a.Name ? std::hash<std::u16string>()(Font.Name) : 1, a.Size ? uint64_t(Font.Size) : 2,
                              a.Color ? Font.Color.GetHashCode() : 3, uint64_t(Font.Style.Bits() & a.StyleMask),
                              a.Underline ? uint64_t(Font.Underline) : 5, a.Family ? uint64_t(Font.Family) : 6,
                              a.CharSet ? uint64_t(Font.CharSet) : 7, a.Scheme ? uint64_t(Font.Scheme) : 8});
    }
    uint64_t fill = 0x52;
    // A pattern that is not given stays out, so the solid one the reader starts with does not show
    // in the hash.
    if (FillOptions.Pattern)
        fill = CombineHashes({uint64_t(Fill.Pattern), fill});
    // Equals skips the colours under no pattern and under a gradient, and hashing the foreground
    // there would separate formats it calls equal.
    if (FillOptions.Foreground &&
        (!FillOptions.Pattern ||
         (Fill.Pattern != TZvFillPattern::PatternNone && Fill.Pattern != TZvFillPattern::PatternGradient)))
        fill = CombineHashes({fill, Fill.FgColor.GetHashCode()});
    // The background counts as Equals compares it: not under a given solid
    // pattern (nor none nor a gradient). Conditional formats usually differ
    // in nothing else.
    if (FillOptions.Background &&
        (!FillOptions.Pattern ||
         (Fill.Pattern != TZvFillPattern::PatternNone && Fill.Pattern != TZvFillPattern::PatternGradient &&
          Fill.Pattern != TZvFillPattern::PatternSolid)))
        fill = CombineHashes({fill, Fill.BgColor.GetHashCode()});
    uint64_t borders = 0x53;
    // Flagged sides only, Present or not, as Equals compares them.
    if (Borders.IsSet()) {
        const TDxfBorderOptions& f = BorderOptions;
        // A given side without a line goes in as 0 and one that is not given as its fixed number,
        // so the two cases differ.
        borders = CombineHashes({f.Left ? SideHash(Borders.Left) : 1, f.Right ? SideHash(Borders.Right) : 2,
                                 f.Top ? SideHash(Borders.Top) : 3, f.Bottom ? SideHash(Borders.Bottom) : 4,
                                 f.Diagonal ? SideHash(Borders.Diagonal) : 5,
                                 f.DiagonalStyle ? uint64_t(Borders.DiagonalStyle) : 6});
    }
    const TDxfAlignment& al = Alignment;
    const uint64_t alignment =
        CombineHashes({uint64_t(al.HAlignment), uint64_t(al.VAlignment), uint64_t(al.Rotation), uint64_t(al.WrapText),
                       uint64_t(al.Indent), uint64_t(al.JustifyLast), uint64_t(al.ShrinkToFit),
                       uint64_t(al.ReadingOrder), uint64_t(al.RelativeIndent)});
    // A missing block and an empty one both give 0x54, because Equals treats them alike.
    const uint64_t outside = OutsideBorders && !OutsideBorders->IsEmpty() ? OutsideBorders->GetHashCode() : 0x54;
    // Flags are packed as bits: pattern and background give 1 + 4 = 5. The length of KeptXml is
    // enough here, since equal texts have equal lengths and Equals compares the text itself.
    return CombineHashes({font, NumberFormat ? NumberFormat->GetHashCode() : 0x55, fill,
                          uint64_t(FillOptions.Pattern) | uint64_t(FillOptions.Foreground) << 1 |
                              uint64_t(FillOptions.Background) << 2,
                          alignment, borders, outside, uint64_t(Locked) | uint64_t(Hidden) << 1 |
                              uint64_t(LockedGiven) << 2 | uint64_t(HiddenGiven) << 3,
                          uint64_t(KeptXml.size())});
}

// --- List ---------------------------------------------------------------------------

TDXFRecordList::TDXFRecordList() = default;
TDXFRecordList::~TDXFRecordList() = default;

// Takes over the record either way. If an equal one is in the list, its index is returned and the
// passed record is let go; otherwise the record is added. The cache entry for a new record is made
// in Added, not here.
int32_t TDXFRecordList::AddOrFind(TRecordPtr<TDXFRecord> record, bool& found)
{
    // Walks upward, so among equal records the highest index stays, as it does in Added: with
    // equal formats at 3 and 7 the look-up answers 7. Empty slots are passed over.
    if (dirty_) {
        cache_.clear();
        for (int32_t i = 0; i < Count(); ++i)
            if (TDXFRecord* r = GetItem(i))
                cache_.insert_or_assign(r, i);
        dirty_ = false;
    }
    const auto it = cache_.find(record.get());
    found = it != cache_.end();
    if (found)
        return it->second;
    return Add(std::move(record));
}

// Uses insert_or_assign because a plain insert would keep the older index for an equal value.
void TDXFRecordList::Added(TDXFRecord* record, int32_t index)
{
    // The value now maps to the newest record that holds it.
    cache_.insert_or_assign(record, index);
}

// Entries are not corrected one by one, so several removals in a row cost a single rebuild.
// Emptying the cache also drops its raw pointer to the record that leaves.
void TDXFRecordList::Removed(TDXFRecord*, int32_t)
{
    // Rebuilt from the records that stay, at the next look-up.
    cache_.clear();
    dirty_ = true;
}

// The cache goes first, as its keys are raw pointers to the records that the base list is about to
// drop.
void TDXFRecordList::Clear()
{
    cache_.clear();
    TBaseRecordList<TDXFRecord>::Clear();
}

} // namespace zv
