/*
 * Turns BIFF5 and BIFF8 cell-format bodies, or complete TZvFormat values, into XF records that
 * hold indexes into shared font, number-format, border, fill and style tables, and resolves such
 * records back into formats. An extension can afterwards replace colours, the gradient, the font
 * scheme and the indent of a record. The record list keeps two lookups, by value and by parent,
 * which are built on demand and have to follow additions, removals and changes. SetStyleXF ties
 * the parts together: it stores a style's XF and then passes the new looks to the cell XFs linked
 * to it, so the style must be in place before its cells are updated.
 */
#include "model/XFRecord.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "core/DefaultPalette.h"
#include "core/DrawingColor.h"
#include "core/ExcelGradient.h"
#include "core/ValueCompare.h"
#include "core/WorkbookColors.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/Biff8XFMap.h"
#include "formats/BorderList.h"
#include "model/FontRecord.h"
#include "model/FormatRecord.h"
#include "model/StyleRecord.h"

namespace zv {

namespace {

// A cell format that names no parent gets this one, and EnsureNormalStyle ties the name to style
// XF 0.
constexpr char16_t kNormalStyleName[] = u"Normal";

// The mask lets callers pass a packed field that is only shifted: from the word 0x2088, the plain
// value gives colour 8 and the value shifted by 7 gives colour 65.
TExcelColor BiffColor(uint32_t value) { return TExcelColor::FromBiffIndex(static_cast<int32_t>(value & 0x7F)); }

// Link flags from the "used" bits of a file XF: a group the XF sets itself
// does not follow its style.
void SetLinksFromUsedBits(TZvApplyFormat& links, uint32_t bits)
{
    // The file states the links outright, so there is nothing left to work out by comparing with
    // the style.
    links.Automatic = false;
    // The sense is inverted here: bits 0x03 mean that the XF has its own number format and font,
    // while the other four groups stay linked.
    links.NumberFormat = (bits & 0x01) == 0;
    links.Font = (bits & 0x02) == 0;
    links.Alignment = (bits & 0x04) == 0;
    links.Border = (bits & 0x08) == 0;
    links.Fill = (bits & 0x10) == 0;
    links.Protection = (bits & 0x20) == 0;
}

// The cell-format part of word 4, shared by BIFF5 and BIFF8 records.
void ReadProtectionAndParent(TXFValues& xf, uint16_t word, const TBiff8XFMap* xfMap)
{
    // The low four bits are flags and the upper twelve the parent. For example, 0x0011 is a locked
    // cell XF with parent 1, and 0xFFF5 is a locked style XF with 0xFFF in the parent field.
    xf.Locked = (word & 0x0001) != 0;
    xf.Hidden = (word & 0x0002) != 0;
    xf.IsStyle = (word & 0x0004) != 0;
    xf.Lotus123Prefix = (word & 0x0008) != 0;
    const int32_t parent = word >> 4;
    // Only a cell XF's parent goes through the map, so IsStyle must already be read. A style, or a
    // call without a map, keeps the number as stored.
    xf.Parent = !xfMap || xf.IsStyle ? parent : xfMap->GetStyleXF(parent);
}

// Compares the same eight fields that CopyAlignment copies. The two have to stay in step: a field
// compared but not copied would make an XF that has just taken its style's alignment look
// different from it.
bool SameAlignment(const TXFValues& a, const TXFValues& b)
{
    return a.HAlignment == b.HAlignment && a.WrapText == b.WrapText && a.VAlignment == b.VAlignment &&
           a.JustifyLast == b.JustifyLast && a.Rotation == b.Rotation && a.Indent == b.Indent &&
           a.ShrinkToFit == b.ShrinkToFit && a.ReadingOrder == b.ReadingOrder;
}

// ReservedAlignment is left out, so it stays with the target XF.
void CopyAlignment(TXFValues& to, const TXFValues& from)
{
    to.HAlignment = from.HAlignment;
    to.WrapText = from.WrapText;
    to.VAlignment = from.VAlignment;
    to.JustifyLast = from.JustifyLast;
    to.Rotation = from.Rotation;
    to.Indent = from.Indent;
    to.ShrinkToFit = from.ShrinkToFit;
    to.ReadingOrder = from.ReadingOrder;
}

// Entries count from 1. An entry outside the default palette gives 0 when no workbook colours are
// at hand.
int32_t PaletteArgb(const IWorkbookColors* colors, int32_t entry)
{
    if (colors)
        return colors->GetPaletteColor(entry).ToArgb();
    // The default table counts from 0, so entry 1 reads its element 0.
    return entry >= 1 && entry <= PaletteColorCount ? GetDefaultPaletteColor(entry - 1).ToArgb() : 0;
}

// Records the palette colour that an extension's colour replaces, so that a
// writer can still give the old index.
void CacheReplacedColor(TColorIndexCache& cache, const TExcelColor& replaced, const TExcelColor& color,
                        const IWorkbookColors* colors)
{
    // Any other colour type has no palette index to remember, so the cache keeps what it held.
    if (replaced.GetColorType() != TColorType::Indexed)
        return;
    cache.Color = color;
    // Version and ARGB describe the palette at the moment of replacement; without workbook colours
    // the version is 0.
    cache.PaletteVersion = colors ? colors->GetPaletteVersion() : 0;
    cache.Argb = PaletteArgb(colors, replaced.GetIndex());
    // The cached index counts from 1 where BIFF colours start at 8, so BIFF index 8 is kept as 1.
    cache.Index = replaced.GetBiffIndex(colors, 0) - 7;
    // Cleared first, so that a theme colour cached earlier does not stay beside a colour that is
    // not a theme one.
    cache.ThemeColor = TDrawingColor();
    if (color.GetColorType() == TColorType::Theme && colors)
        cache.ThemeColor = colors->ResolveThemeColor(color.GetTheme());
}

// A colour property: type, 16-bit tint, value, 8 reserved bytes.
TExcelColor ReadExtensionColor(TByteSpan data) { return TExcelColor::ReadFromBiffShort(data); }

// The gradient of a fill extension; nullptr when the type is none we know.
TExcelGradientRef ReadExtensionGradient(TByteSpan data)
{
    // The type is at byte 0, a linear angle at 4, the four rectangle edges at 12 to 43, the stop
    // count at 44, and the stops follow from 48 on.
    TByteReader reader(data);
    const uint16_t type = reader.U16At(0);
    std::shared_ptr<TExcelGradient> gradient;
    if (type == 0) {
        auto linear = NewLinearGradient();
        reader.Seek(4);
        linear->SetRotationAngle(reader.ReadDouble());
        gradient = linear;
    } else if (type == 1) {
        auto rect = NewRectangularGradient();
        // The edges are read in the order they are stored: left, right, top, bottom. Four doubles
        // from byte 12 end at 44, where the stop count begins.
        reader.Seek(12);
        rect->SetLeft(reader.ReadDouble());
        rect->SetRight(reader.ReadDouble());
        rect->SetTop(reader.ReadDouble());
        rect->SetBottom(reader.ReadDouble());
        gradient = rect;
    } else {
        return nullptr;
    }
    constexpr size_t kStopSize = 22;
    reader.Seek(44);
    const uint16_t count = reader.ReadU16();
    reader.Seek(48);
    // The count comes from the file, so it is checked against the stop size before memory is
    // reserved for it.
    reader.CheckCount(count, kStopSize);
    TGradientStops stops;
    stops.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // A stop takes 22 bytes: stop 1 starts at 48 + 22 = 70 and has its position in the double
        // at 76 to 83, between the colour offsets 70, 72 and 84 passed below.
        const size_t at = 48 + i * kStopSize;
        const auto pos = static_cast<int64_t>(at);
        const TExcelColor color = TExcelColor::ReadFromBiff(data, pos, pos + 14, -1, false, pos + 2, pos + 2);
        reader.Seek(at + 6);
        stops.push_back(TGradientStop::Create(color, reader.ReadDouble()));
    }
    gradient->SetStops(std::move(stops));
    return gradient;
}

} // namespace

// --- TXFValues -------------------------------------------------------------------

bool TXFValues::Equals(const TXFValues& o) const
{
    // Tables are compared by index, not by content: two XFs whose equal borders sit at different
    // positions count as different. A field added here should also go into the hash; a field
    // hashed but not compared here would let equal XFs miss each other in the lookup.
    return FontIndex == o.FontIndex && FormatIndex == o.FormatIndex && HAlignment == o.HAlignment &&
           VAlignment == o.VAlignment && Locked == o.Locked && Hidden == o.Hidden && WrapText == o.WrapText &&
           ShrinkToFit == o.ShrinkToFit && Lotus123Prefix == o.Lotus123Prefix && Rotation == o.Rotation &&
           JustifyLast == o.JustifyLast && ReadingOrder == o.ReadingOrder &&
           ReservedAlignment == o.ReservedAlignment && Indent == o.Indent && SxButton == o.SxButton &&
           IsStyle == o.IsStyle && Parent == o.Parent && FillIndex == o.FillIndex &&
           LinkedStyle.Equal(o.LinkedStyle) && BorderIndex == o.BorderIndex;
}

// Mixes the same fields that Equals compares, so equal values give equal hashes.
size_t TXFValues::GetHashCode() const
{
    using valuecmp::HashCombine;
    using valuecmp::HashOf;
    // Nine flags share one number, a bit each: Locked with WrapText gives 1 + 4 = 5. The shifts
    // bind tighter than the or.
    const unsigned flags = Locked | Hidden << 1 | WrapText << 2 | ShrinkToFit << 3 | Lotus123Prefix << 4 |
                           JustifyLast << 5 | ReservedAlignment << 6 | SxButton << 7 | IsStyle << 8;
    size_t h = HashOf(FontIndex);
    h = HashCombine(h, HashOf(BorderIndex));
    h = HashCombine(h, HashOf(FormatIndex));
    h = HashCombine(h, HashOf(HAlignment));
    h = HashCombine(h, HashOf(VAlignment));
    h = HashCombine(h, HashOf(flags));
    h = HashCombine(h, HashOf(Rotation));
    h = HashCombine(h, HashOf(ReadingOrder));
    h = HashCombine(h, HashOf(Indent));
    h = HashCombine(h, HashOf(FillIndex));
    h = HashCombine(h, LinkedStyle.GetHashCode());
    return HashCombine(h, HashOf(Parent));
}

// --- TXFRecord -------------------------------------------------------------------

TXFRecord::TXFRecord() { ResetLinks(); }

// A fresh XF follows its style in every group. Automatic is switched off after SetAll, so that the
// links count as decided and not as something still to be compared.
void TXFRecord::ResetLinks()
{
    LinkedStyle.SetAll();
    LinkedStyle.Automatic = false;
}

// Unpacks the 20-byte body. The border and the fill go into the shared lists and the XF keeps the
// indexes they return, so both lists can grow even if the caller drops the record.
TRecordPtr<TXFRecord> TXFRecord::CreateFromBiff8(TByteSpan body, const TBiff8XFMap* xfMap, TPatternList& fills,
                                                 TBorderList& borders)
{
    TByteReader reader(body);
    // The reads below use fixed offsets up to byte 19, so the length is checked once, before the
    // first of them.
    reader.CheckCount(20, 1);
    TRecordPtr<TXFRecord> xf(new TXFRecord());
    xf->FontIndex = reader.U16At(0);

    // Each byte holds two line styles, the low half first: 0x21 gives left 1 and right 2.
    const uint8_t lineStyles1 = reader.U8At(10);
    const uint8_t lineStyles2 = reader.U8At(11);
    const uint16_t colors1 = reader.U16At(12);
    const uint32_t colors2 = reader.U32At(14);
    TZvBorders b = TZvBorders::CreateDefault();
    b.Left = TZvOneBorder::Create(lineStyles1 & 0x0F, BiffColor(colors1));
    b.Right = TZvOneBorder::Create(lineStyles1 >> 4, BiffColor(colors1 >> 7));
    b.Top = TZvOneBorder::Create(lineStyles2 & 0x0F, BiffColor(colors2));
    b.Bottom = TZvOneBorder::Create(lineStyles2 >> 4, BiffColor(colors2 >> 7));
    // The 32-bit word holds, from the bottom, the top, bottom and diagonal colours with 7 bits
    // each, the diagonal line style in bits 21 to 24 and the fill pattern in bits 26 to 31.
    b.Diagonal = TZvOneBorder::Create((colors2 >> 21) & 0x0F, BiffColor(colors2 >> 14));
    // The two bits above the left and right colours, so the value is 0 to 3.
    b.DiagonalStyle = static_cast<TDiagonalStyle>(colors1 >> 14);
    xf->BorderIndex = borders.AddBorder(b);

    xf->FormatIndex = reader.U16At(2);

    const uint16_t fillColors = reader.U16At(18);
    TZvFillPattern fill = TZvFillPattern::CreateDefault();
    // Patterns are kept one higher than the file has them: a stored 0 becomes 1. CreateFromBiff5
    // does the same, so fills from both formats can match in the list.
    fill.Pattern = static_cast<int32_t>(colors2 >> 26) + 1;
    fill.FgColor = BiffColor(fillColors);
    fill.BgColor = BiffColor(fillColors >> 7);
    xf->FillIndex = fills.AddPattern(fill);

    ReadProtectionAndParent(*xf, reader.U16At(4), xfMap);
    const uint8_t align = reader.U8At(6);
    xf->HAlignment = align & 0x07;
    xf->WrapText = (align & 0x08) != 0;
    xf->VAlignment = (align >> 4) & 0x07;
    xf->JustifyLast = (align & 0x80) != 0;
    xf->Rotation = reader.U8At(7);
    // Indent is in bits 0 to 3, shrink in 4, reading order in 6 and 7, the used bits from 10 up.
    // For example, 0x0412 is indent 2, shrink on, reading order 0, and a number format of the XF's
    // own.
    const uint16_t word8 = reader.U16At(8);
    xf->Indent = word8 & 0x0F;
    xf->ShrinkToFit = (word8 & 0x10) != 0;
    xf->ReservedAlignment = false;
    xf->ReadingOrder = (word8 >> 6) & 0x03;
    SetLinksFromUsedBits(xf->LinkedStyle, word8 >> 10);
    // Bit 14 lies just above the two 7-bit fill colours.
    xf->SxButton = (fillColors & 0x4000) != 0;
    return xf;
}

// The 16-byte body has no diagonal border, indent, shrink or reading order read from it; these
// keep the defaults of a new record and of the default borders.
TRecordPtr<TXFRecord> TXFRecord::CreateFromBiff5(TByteSpan body, const TBiff8XFMap* xfMap, TPatternList& fills,
                                                 TBorderList& borders)
{
    TByteReader reader(body);
    reader.CheckCount(16, 1);
    TRecordPtr<TXFRecord> xf(new TXFRecord());
    xf->FontIndex = reader.U16At(0);
    xf->FormatIndex = reader.U16At(2);
    ReadProtectionAndParent(*xf, reader.U16At(4), xfMap);
    const uint8_t align = reader.U8At(6);
    xf->HAlignment = align & 0x07;
    xf->WrapText = (align & 0x08) != 0;
    xf->VAlignment = (align >> 4) & 0x07;
    const uint8_t orientation = reader.U8At(7);
    // Turns the two-bit orientation into the byte form that BIFF8 stores directly, where 255 is
    // stacked text and 180 is text turned 90 degrees clockwise.
    static constexpr uint8_t kRotations[] = {0, 255, 90, 180};
    xf->Rotation = kRotations[orientation & 0x03];
    // The used bits share the byte with the orientation: 0x06 means rotation 90 and used bits 1, a
    // number format of the XF's own.
    SetLinksFromUsedBits(xf->LinkedStyle, orientation >> 2);

    const uint16_t fillColors = reader.U16At(8);
    const uint16_t word10 = reader.U16At(10);
    const uint16_t word12 = reader.U16At(12);
    const uint16_t word14 = reader.U16At(14);
    TZvFillPattern fill = TZvFillPattern::CreateDefault();
    fill.Pattern = (word10 & 0x3F) + 1;
    fill.FgColor = BiffColor(fillColors);
    fill.BgColor = BiffColor(fillColors >> 7);
    xf->FillIndex = fills.AddPattern(fill);

    TZvBorders b = TZvBorders::CreateDefault();
    // The bottom border shares word 10 with the fill pattern. For example, 0x1041 holds pattern 1,
    // kept as 2, line style 1 and colour 8. Line styles have three bits here, against four in
    // BIFF8.
    b.Bottom = TZvOneBorder::Create((word10 >> 6) & 0x07, BiffColor(word10 >> 9));
    b.Top = TZvOneBorder::Create(word12 & 0x07, BiffColor(word12 >> 9));
    // The left and right line styles are in word 12, but their colours are together in word 14.
    b.Left = TZvOneBorder::Create((word12 >> 3) & 0x07, BiffColor(word14));
    b.Right = TZvOneBorder::Create((word12 >> 6) & 0x07, BiffColor(word14 >> 7));
    xf->BorderIndex = borders.AddBorder(b);
    return xf;
}

// Enters the format's font, number format, border and fill into the tables and keeps their
// indexes. The tables change even if the new XF is never added to a list.
TRecordPtr<TXFRecord> TXFRecord::Create(const TZvFormat& format, bool createMissingStyle, TCellFormatTables& tables,
                                        bool firstXF)
{
    TRecordPtr<TXFRecord> xf(new TXFRecord());
    // The first XF overwrites font 0 instead of adding a font, so other XFs with font index 0
    // change their looks with it.
    if (firstXF) {
        xf->FontIndex = 0;
        if (tables.Fonts.Count() == 0)
            tables.Fonts.Add(TFontRecord::CreateFromFont(format.Font));
        else
            tables.Fonts.SetItem(0, TFontRecord::CreateFromFont(format.Font));
    } else {
        xf->FontIndex = tables.Fonts.AddFont(format.Font);
    }
    xf->FormatIndex = tables.Formats.AddFormat(format.Format);

    if (format.IsStyle) {
        xf->Parent = NoParent;
    } else {
        const std::u16string parentName = format.Parent.empty() ? std::u16string(kNormalStyleName) : format.Parent;
        const int32_t parent = tables.Styles.FindStyleXF(parentName);
        xf->Parent = parent;
        // An unknown parent, or one whose XF does not exist, falls back to style XF 0, unless the
        // caller allows a built-in style to be made for the name. That style is built with
        // creation switched off, so this does not recurse.
        if (parent < 0 || parent >= tables.StyleXFs.Count()) {
            xf->Parent = 0;
            if (createMissingStyle)
                xf->Parent = CreateMissingBuiltInStyle(parentName, tables);
        }
    }

    xf->BorderIndex = tables.Borders.AddBorder(format.Borders);
    xf->FillIndex = tables.Patterns.AddPattern(format.Fill);

    xf->IsStyle = format.IsStyle;
    xf->HAlignment = format.HAlignment;
    xf->VAlignment = format.VAlignment;
    xf->Locked = format.Locked;
    xf->Hidden = format.Hidden;
    xf->WrapText = format.WrapText;
    xf->ShrinkToFit = format.ShrinkToFit;
    xf->Lotus123Prefix = format.Lotus123Prefix;
    xf->Rotation = format.Rotation;
    xf->ReadingOrder = static_cast<uint8_t>(format.ReadingOrder);
    xf->Indent = format.Indent;

    format.LinkedStyle.CopyLinks(xf->LinkedStyle);
    // Automatic links are found by comparing with the parent, which needs the indexes and
    // alignment set above. A cell that differs from its style in the font alone ends with Font
    // unlinked and the other groups linked.
    if (!xf->IsStyle && format.LinkedStyle.Automatic && xf->Parent >= 0 && xf->Parent < tables.StyleXFs.Count()) {
        if (const TXFRecord* style = tables.StyleXFs.GetXF(xf->Parent)) {
            TZvApplyFormat& links = xf->LinkedStyle;
            links.Alignment = SameAlignment(*xf, *style);
            // Borders and fills are compared by content, as equal ones may sit at two positions;
            // fonts and number formats are compared by index.
            links.Border =
                tables.Borders.GetBorder(xf->BorderIndex).Equal(tables.Borders.GetBorder(style->BorderIndex));
            links.Fill =
                tables.Patterns.GetPattern(xf->FillIndex).Equal(tables.Patterns.GetPattern(style->FillIndex));
            links.Font = xf->FontIndex == style->FontIndex;
            links.NumberFormat = xf->FormatIndex == style->FormatIndex;
            links.Protection = xf->Locked == style->Locked && xf->Hidden == style->Hidden;
        }
    }
    // The links are final now; were Automatic left on, they would not equal those of the same XF
    // read from a file, where it is off.
    xf->LinkedStyle.Automatic = false;
    if (xf->IsStyle)
        xf->Lotus123Prefix = false;
    return xf;
}

// Takes the indexes as given, without looking them up in any table. A style loses its parent and
// its prefix flag, as in Create.
TRecordPtr<TXFRecord> TXFRecord::CreateFromValues(const TXFValues& values)
{
    TRecordPtr<TXFRecord> xf(new TXFRecord());
    // Replaces the value part as a whole, including the links that the constructor had set.
    static_cast<TXFValues&>(*xf) = values;
    xf->LinkedStyle.Automatic = false;
    if (xf->IsStyle) {
        xf->Parent = NoParent;
        xf->Lotus123Prefix = false;
    }
    return xf;
}

// The links are those a new TXFValues starts with, because the overload called here copies them
// over the constructor's.
TRecordPtr<TXFRecord> TXFRecord::CreateFromValues(bool isStyle, int32_t fontIndex, int32_t formatIndex,
                                                  int32_t borderIndex, int32_t fillIndex, int32_t parent)
{
    TXFValues v;
    v.IsStyle = isStyle;
    v.FontIndex = fontIndex;
    v.FormatIndex = formatIndex;
    v.BorderIndex = borderIndex;
    v.FillIndex = fillIndex;
    v.Parent = parent;
    return CreateFromValues(v);
}

// A name that is not built in gives style XF 0 and leaves the tables alone.
int32_t TXFRecord::CreateMissingBuiltInStyle(std::u16string_view name, TCellFormatTables& tables)
{
    int32_t level = -1;
    const int32_t id = BuiltInStyleIdFromName(name, level);
    if (id < 0)
        return 0;
    const int32_t styleXF = SetStyleXF(tables, GetBuiltInStyleFormat(id), name);
    // SetStyleXF stores the XF but does not register the name. Without this step the next search
    // for the name would fail and add another XF.
    tables.Styles.SetStyle(name, styleXF);
    return styleXF;
}

// The copy follows its style in every group, whatever the source had set itself; Clone keeps the
// links as they are.
TRecordPtr<TBaseRecord> TXFRecord::DoCopyTo(TSheetInfo*) const
{
    TRecordPtr<TXFRecord> xf(new TXFRecord(*this));
    xf->ResetLinks();
    return xf;
}

TRecordPtr<TBaseRecord> TXFRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TXFRecord(*this)); }

// BIFF font numbering leaves out 4, so indexes from 4 up lie one position lower: 3 stays 3 and 5
// becomes 4. A position outside the list gives font 0; with 5 fonts, index 6 becomes 5 and so
// reads as 0.
int32_t TXFRecord::GetFontPosition(int32_t fontCount) const
{
    const int32_t p = FontIndex >= 4 ? FontIndex - 1 : FontIndex;
    return p < 0 || p >= fontCount ? 0 : p;
}

int32_t TXFRecord::GetFontPosition(const TFontRecordList& fonts) const { return GetFontPosition(fonts.Count()); }

// The reverse of Create: looks each index up in its table and overwrites the whole of format, so
// nothing the caller had in it survives.
void TXFRecord::GetFormat(const TStyleRecordList& styles, const TFontRecordList& fonts, TZvFormat& format,
                          const TPatternList& fills, const TBorderList& borders,
                          const TFormatRecordList& formats) const
{
    format = TZvFormat::CreateBasic();
    // An Open XML cell format may name a border or fill its styles part does
    // not list; like a missing font, it reads as the default one.
    format.Borders = BorderIndex >= 0 && BorderIndex < borders.Count() ? borders.GetBorder(BorderIndex)
                                                                       : TZvBorders::CreateDefault();
    format.Fill = FillIndex >= 0 && FillIndex < fills.Count() ? fills.GetPattern(FillIndex)
                                                              : TZvFillPattern::CreateDefault();
    const TFontRecord* font = fonts.Count() > 0 ? fonts.GetItem(GetFontPosition(fonts)) : nullptr;
    format.Font = font ? font->Font : TZvFont::CreateDefault();
    format.Format = formats.GetFormatString(FormatIndex);
    format.HAlignment = HAlignment;
    format.Hidden = Hidden;
    format.Indent = Indent;
    format.IsStyle = IsStyle;
    LinkedStyle.CopyLinks(format.LinkedStyle);
    format.Lotus123Prefix = Lotus123Prefix;
    format.Locked = Locked;
    format.Parent.clear();
    // Only a cell format names a parent; a style's is left empty.
    if (!IsStyle)
        format.Parent = styles.GetStyleNameForXF(Parent);
    format.Rotation = Rotation;
    format.ReadingOrder = ReadingOrder;
    format.ShrinkToFit = ShrinkToFit;
    format.VAlignment = VAlignment;
    format.WrapText = WrapText;
}

// Copies the linked groups and leaves the others as the cell's own. Indexes are copied as they
// are, so both XFs must refer to the same tables.
void TXFRecord::ApplyParentStyle(const TXFRecord& style)
{
    if (LinkedStyle.NumberFormat)
        FormatIndex = style.FormatIndex;
    if (LinkedStyle.Font)
        FontIndex = style.FontIndex;
    if (LinkedStyle.Alignment)
        CopyAlignment(*this, style);
    if (LinkedStyle.Border)
        BorderIndex = style.BorderIndex;
    if (LinkedStyle.Fill)
        FillIndex = style.FillIndex;
    if (LinkedStyle.Protection) {
        Locked = style.Locked;
        Hidden = style.Hidden;
    }
}

// Moves the border and the fill to another workbook's lists by content. Both indexes must be valid
// in the source lists; the font and number format are left to ImportFrom.
void TXFRecord::RebaseTables(const TBorderList& sourceBorders, TBorderList& targetBorders,
                             TPatternList& targetFills, const TPatternList& sourceFills)
{
    BorderIndex = targetBorders.AddBorder(sourceBorders.GetBorder(BorderIndex));
    FillIndex = targetFills.AddPattern(sourceFills.GetPattern(FillIndex));
}

void TXFRecord::ApplyExtension(const TXFExtRecord& extension, TCellFormatTables& tables,
                               const IWorkbookColors* colors)
{
    // Border and fill are changed as local copies and stored once at the end, so several
    // properties can alter the same border or fill.
    TZvBorders borders = tables.Borders.GetBorder(BorderIndex);
    TZvFillPattern fill = tables.Patterns.GetPattern(FillIndex);

    // The cache needs the old colour, so it is filled before that colour is overwritten.
    auto replaceColor = [&](TExcelColor& working, TColorIndexCache& cache, const TExcelColor& color) {
        CacheReplacedColor(cache, working, color, colors);
        working = color;
    };
    auto fontRecord = [&]() -> TFontRecord* {
        return tables.Fonts.Count() > 0 ? tables.Fonts.GetItem(GetFontPosition(tables.Fonts)) : nullptr;
    };

    const int32_t count = extension.GetPropertyCount();
    size_t offset = TXFExtRecord::FirstPropertyOffset;
    for (int32_t i = 0; i < count; ++i) {
        // The loop does not move offset itself; ReadProperty carries it on to the next property.
        const TXFExtRecord::TProperty p = extension.ReadProperty(offset);
        switch (p.Type) {
        case 4: replaceColor(fill.FgColor, ColorCaches[FillForeground], ReadExtensionColor(p.Data)); break;
        case 5: replaceColor(fill.BgColor, ColorCaches[FillBackground], ReadExtensionColor(p.Data)); break;
        case 6: {
            TExcelGradientRef gradient;
            try {
                gradient = ReadExtensionGradient(p.Data);
            } catch (const EZuraVezCoreException& e) {
                // A stop outside the gradient: the fill stays as the XF gives
                // it, and one bad cell format does not cost the workbook.
                ReportInvalidValue(e.Message());
                // Leaves the switch only, so the remaining properties are still applied.
                break;
            }
            fill.SetGradient(gradient.get());
            // A gradient has no single colour, so its first stop is cached as the one that took
            // the place of the old foreground.
            if (gradient && !gradient->GetStops().empty())
                CacheReplacedColor(ColorCaches[FillForeground], fill.FgColor, gradient->GetStops()[0].GetColor(),
                                   colors);
            break;
        }
        case 7: replaceColor(borders.Top.Color, ColorCaches[TopBorder], ReadExtensionColor(p.Data)); break;
        case 8: replaceColor(borders.Bottom.Color, ColorCaches[BottomBorder], ReadExtensionColor(p.Data)); break;
        case 9: replaceColor(borders.Left.Color, ColorCaches[LeftBorder], ReadExtensionColor(p.Data)); break;
        case 10: replaceColor(borders.Right.Color, ColorCaches[RightBorder], ReadExtensionColor(p.Data)); break;
        case 11: replaceColor(borders.Diagonal.Color, ColorCaches[DiagonalBorder], ReadExtensionColor(p.Data)); break;
        case 13: {
            const TExcelColor color = ReadExtensionColor(p.Data);
            // Changes the font in the shared table, so other XFs with the same font get the colour
            // too. The font lookup goes by content and must be dropped afterwards.
            if (TFontRecord* font = fontRecord()) {
                replaceColor(font->Font.Color, font->ColorCache, color);
                tables.Fonts.InvalidateDictionary();
            }
            break;
        }
        case 14: {
            const uint8_t scheme = TByteReader(p.Data).U8At(0);
            if (TFontRecord* font = fontRecord()) {
                font->Font.Scheme = scheme == 1   ? TFontSchemeKind::Major
                                    : scheme == 2 ? TFontSchemeKind::Minor
                                                  : TFontSchemeKind::None;
                tables.Fonts.InvalidateDictionary();
            }
            break;
        }
        // The extension holds 16 bits where the XF body has only 4, which is how indents above 15
        // get in. Larger values are capped to fit the byte: 300 becomes 255.
        case 15: Indent = static_cast<uint8_t>(std::min<uint16_t>(TByteReader(p.Data).U16At(0), 255)); break;
        default: break;
        }
    }
    // The index is taken back from the list, because the changed border may end up at another
    // position.
    BorderIndex = tables.Borders.ReplaceBorder(BorderIndex, borders);
    FillIndex = tables.Patterns.ReplacePattern(FillIndex, fill);
}

// --- TXFRecordList -------------------------------------------------------------

TXFRecordList::TXFRecordList() = default;
TXFRecordList::~TXFRecordList() = default;

void TXFRecordList::Rebuild() const
{
    cache_.clear();
    // Of equal XFs the one added last is found.
    for (int32_t i = 0; i < Count(); ++i)
        if (const TXFRecord* xf = GetItem(i))
            cache_.insert_or_assign(static_cast<const TXFValues&>(*xf), i);
    cacheValid_ = true;
}

// Sets index to -1 when nothing equal is found.
bool TXFRecordList::FindXF(const TXFValues& xf, int32_t& index) const
{
    index = -1;
    if (!cacheValid_)
        Rebuild();
    auto it = cache_.find(xf);
    if (it == cache_.end())
        return false;
    // A hit is checked against the record as it is now, because the lookup was filled with the
    // values of an earlier moment.
    const TXFRecord* found = it->second < Count() ? GetItem(it->second) : nullptr;
    if (!found || !found->TXFValues::Equals(xf)) {
        // An XF was changed behind the list's back: look again from scratch.
        Rebuild();
        it = cache_.find(xf);
        if (it == cache_.end())
            return false;
    }
    index = it->second;
    return true;
}

// Changes an XF in place and keeps both lookups in step. The index must name an existing XF, since
// the record is used without a null test.
void TXFRecordList::ReplaceXF(int32_t index, const std::function<void(TXFRecord&)>& change)
{
    TXFRecord* xf = GetXF(index);
    // Has to run before the change, while the record can still be found under its old value.
    if (cacheValid_) {
        auto it = cache_.find(*xf);
        if (it != cache_.end() && it->second == index) {
            // Another XF may hold the old value; finding it means a scan,
            // which the next search does once instead of every change.
            cache_.clear();
            cacheValid_ = false;
        }
    }
    const int32_t parentBefore = xf->Parent;
    // The old parent's entry keeps the position until its next ask.
    const auto followParent = [&] {
        // If XF 7 moves from parent 0 to 3, it is entered under 3 and stays listed under 0 until
        // BasedOn(0) drops it.
        if (byParentValid_ && xf->Parent != parentBefore)
            byParent_[xf->Parent].push_back(index);
    };
    // A change that throws may already have set the parent, so the new parent is recorded in that
    // case too.
    try {
        change(*xf);
    } catch (...) {
        followParent();
        throw;
    }
    followParent();
    if (cacheValid_)
        cache_.insert_or_assign(static_cast<const TXFValues&>(*xf), index);
}

void TXFRecordList::SetXF(int32_t index, TRecordPtr<TXFRecord> xf)
{
    // The same position takes another XF: no later one moves.
    replacing_ = true;
    // SetItem reports to Removed and Added, which read the flag. It must be cleared on failure as
    // well, or later insertions and removals would pass for replacements.
    try {
        SetItem(index, std::move(xf));
    } catch (...) {
        replacing_ = false;
        throw;
    }
    replacing_ = false;
}

void TXFRecordList::Added(TXFRecord* record, int32_t index)
{
    // An append or a replacement moves no other XF, so one new entry by parent is enough; an
    // insertion elsewhere shifts later positions and drops that lookup.
    const bool appended = index == Count() - 1;
    if (byParentValid_) {
        if (appended || replacing_)
            byParent_[record->Parent].push_back(index);
        else
            ForgetParents();
    }
    if (!cacheValid_)
        return;
    // An appended XF takes over the entry of an equal earlier one, the same choice Rebuild makes.
    // Elsewhere a later equal XF might have to win, so the lookup is rebuilt on the next search.
    if (appended)
        cache_.insert_or_assign(static_cast<const TXFValues&>(*record), index);
    else
        cacheValid_ = false;
}

void TXFRecordList::Removed(TXFRecord*, int32_t index)
{
    // The last XF, or one being replaced, leaves no later one moved: its
    // entry by parent goes stale and is dropped at its parent's next ask.
    if (!replacing_ && index != Count() - 1)
        ForgetParents();
    // Later positions may move; the lookup is rebuilt on the next search.
    // Clearing walks every bucket, so a dropped lookup is not cleared again.
    if (!cacheValid_)
        return;
    cache_.clear();
    cacheValid_ = false;
}

void TXFRecordList::Delete(int32_t index)
{
    // Tested before the base call, while the XF still counts. Removing the last one shifts no
    // position, so the entries by parent can stay.
    if (index != Count() - 1)
        ForgetParents();
    TBaseRecordList<TXFRecord>::Delete(index);
}

TRecordPtr<TXFRecord> TXFRecordList::Extract(int32_t index)
{
    if (index != Count() - 1)
        ForgetParents();
    return TBaseRecordList<TXFRecord>::Extract(index);
}

void TXFRecordList::Sort()
{
    TBaseRecordList<TXFRecord>::Sort();
    // Sorting can move any XF, so neither lookup can be kept.
    ForgetParents();
    if (cacheValid_) {
        cache_.clear();
        cacheValid_ = false;
    }
}

void TXFRecordList::ForgetParents()
{
    if (!byParentValid_)
        return;
    byParent_.clear();
    byParentValid_ = false;
}

// Gives the positions of the XFs with this parent, highest first, each once. The stored lists may
// hold stale positions and are tidied here, when asked for.
std::vector<int32_t> TXFRecordList::BasedOn(int32_t styleXF)
{
    if (!byParentValid_) {
        byParent_.clear();
        for (int32_t i = 0; i < Count(); ++i)
            if (const TXFRecord* xf = GetXF(i))
                byParent_[xf->Parent].push_back(i);
        byParentValid_ = true;
    }
    const auto it = byParent_.find(styleXF);
    if (it == byParent_.end())
        return {};
    std::vector<int32_t>& at = it->second;
    // Drops positions past the end, empty ones, and XFs that have since moved to another parent.
    std::erase_if(at, [&](int32_t i) {
        const TXFRecord* xf = i < Count() ? GetXF(i) : nullptr;
        return !xf || xf->Parent != styleXF;
    });
    // An XF that left this parent and came back is listed twice. Equal positions must be
    // neighbours for unique, so the sort comes first.
    std::sort(at.begin(), at.end(), std::greater<>());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    if (at.empty()) {
        byParent_.erase(it);
        return {};
    }
    // Returned as a copy, so the caller may change parents through ReplaceXF while walking it,
    // although that adds to the stored lists.
    return at;
}

void TXFRecordList::EnsureDefaultCellXF(TCellFormatTables& tables)
{
    // Cell XF 0 is made as the first XF, so it also sets font 0, and its parent style is created
    // if it is missing.
    if (Count() == 0)
        Add(TXFRecord::Create(TZvFormat::CreateStandard(), true, tables, true));
}

void TXFRecordList::EnsureNormalStyle(TStyleRecordList& styles)
{
    // A Normal style that is already registered keeps the XF it has.
    if (!styles.Contains(kNormalStyleName))
        styles.SetStyle(kNormalStyleName, 0);
}

// Cells of a deleted style move to style XF 0 but keep their present looks. Otherwise they take
// the linked groups of newStyle; with a null newStyle they stay as they are.
void TXFRecordList::UpdateChangedStyleInCellXF(int32_t styleXF, const TXFRecord* newStyle, bool styleDeleted)
{
    // From the last XF to the first, as a walk of the whole list would go.
    for (const int32_t i : BasedOn(styleXF))
        ReplaceXF(i, [&](TXFRecord& x) {
            if (styleDeleted)
                x.Parent = 0;
            else if (newStyle)
                x.ApplyParentStyle(*newStyle);
        });
}

// Moves the XFs out of source, which ends up empty, and points their fonts, number formats,
// borders and fills at the target's tables. Parent is carried over unchanged.
void TXFRecordList::ImportFrom(TXFRecordList& source, int32_t fontOffset, const TCellFormatTables& sourceTables,
                               TCellFormatTables& targetTables)
{
    // Taken from the back: one at a time from the front moves the rest each time.
    std::vector<TRecordPtr<TXFRecord>> taken;
    taken.reserve(static_cast<size_t>(source.Count()));
    while (source.Count() > 0)
        taken.push_back(source.Extract(source.Count() - 1));
    // They were taken last to first, so walking backwards adds them in their original order.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        TRecordPtr<TXFRecord>& xf = *it;
        if (!xf)
            continue;
        // Font 0 stays the target's font 0. Others move by the offset and then step over the
        // unused 4: font 2 with offset 3 gives 5, stored as 6, which GetFontPosition reads as
        // position 5.
        if (xf->FontIndex > 0) {
            xf->FontIndex += fontOffset;
            if (xf->FontIndex > 3)
                ++xf->FontIndex;
        }
        // Number formats are carried over as strings, because an index of the source table need
        // not mean the same in the target.
        xf->FormatIndex = targetTables.Formats.AddFormat(sourceTables.Formats.GetFormatStringForPxl(xf->FormatIndex));
        xf->RebaseTables(sourceTables.Borders, targetTables.Borders, targetTables.Patterns, sourceTables.Patterns);
        Add(std::move(xf));
    }
}

// --- Resolution ------------------------------------------------------------------

namespace {

// An index outside the list reads as XF 0; an empty list or an empty position gives the standard
// format.
void GetListFormat(const TCellFormatTables& tables, const TXFRecordList& list, int32_t index, TZvFormat& format)
{
    if (list.Count() == 0) {
        format = TZvFormat::CreateStandard();
        return;
    }
    if (index < 0 || index >= list.Count())
        index = 0;
    const TXFRecord* xf = list.GetXF(index);
    if (!xf) {
        format = TZvFormat::CreateStandard();
        return;
    }
    xf->GetFormat(tables.Styles, tables.Fonts, format, tables.Patterns, tables.Borders, tables.Formats);
}

} // namespace

void GetCellFormat(const TCellFormatTables& tables, int32_t cellXF, TZvFormat& format)
{
    GetListFormat(tables, tables.CellXFs, cellXF, format);
}

void GetStyleFormat(const TCellFormatTables& tables, int32_t styleXF, TZvFormat& format)
{
    GetListFormat(tables, tables.StyleXFs, styleXF, format);
}

// Picks the XF as GetCellFormat does but resolves the number format alone. Where that would give
// the standard format, this gives an empty string.
std::u16string GetCellFormatString(const TCellFormatTables& tables, int32_t cellXF)
{
    const TXFRecordList& list = tables.CellXFs;
    if (list.Count() == 0)
        return {};
    if (cellXF < 0 || cellXF >= list.Count())
        cellXF = 0;
    const TXFRecord* xf = list.GetXF(cellXF);
    return xf ? tables.Formats.GetFormatString(xf->FormatIndex) : std::u16string();
}

// Returns the position of the style's XF. For a new name it only appends the XF; registering the
// name is up to the caller, as CreateMissingBuiltInStyle does.
int32_t SetStyleXF(TCellFormatTables& tables, const TZvFormat& format, std::u16string_view styleName)
{
    TZvFormat styleFormat = format;
    styleFormat.IsStyle = true;
    const int32_t existing = tables.Styles.FindStyleXF(styleName);
    if (existing < 0 || existing >= tables.StyleXFs.Count())
        return tables.StyleXFs.Add(TXFRecord::Create(styleFormat, false, tables, false));
    // The first style XF carries the workbook's default font, and the cells
    // based on the style take its new looks where they are linked to it.
    tables.StyleXFs.SetXF(existing, TXFRecord::Create(styleFormat, false, tables, existing == 0));
    // Runs after the replacement, because the cells copy their linked groups from the XF now in
    // the list.
    tables.CellXFs.UpdateChangedStyleInCellXF(existing, tables.StyleXFs.GetXF(existing), false);
    return existing;
}

} // namespace zv
