/*
 * Turns a workbook's table style record into an editable set of formats, one per element, and back
 * again. Reading resolves an element's index through the list of differential formats and unpacks
 * the format found there into flags and values. Writing packs a section's format into a new
 * differential format and asks the list for an equal one before adding it. The flags decide which
 * values count, and equality and hash codes follow the same choices, so the two must be changed
 * together. A style owns its sections, and a null slot means that the element gives nothing.
 */
#include "model/CustomTableStyle.h"

#include <initializer_list>

#include "core/StringComparer.h"
#include "core/ValueCompare.h"
#include "core/ZuraVezException.h"
#include "model/DXFRecord.h"

namespace zv {

using valuecmp::HashCombine;

namespace {

// A style bit sits at the position of its enum value, the same layout that the font's Bits() and
// the differential format's StyleMask use.
constexpr uint16_t BoldBit = 1u << static_cast<unsigned>(TFontStyle::Bold);
constexpr uint16_t ItalicBit = 1u << static_cast<unsigned>(TFontStyle::Italic);

// Packs the flags into a number, the first one highest: {true, false, true} goes 1, 2, 5. Leading
// false flags leave no trace, so results are comparable just between lists of one length.
size_t FlagsHash(std::initializer_list<bool> flags)
{
    size_t h = 0;
    for (bool f : flags)
        h = (h << 1) | (f ? 1u : 0u);
    return h;
}

} // namespace

// Values are copied behind their guards, so what the differential format does not set stays at
// this struct's defaults. Style bits other than bold and italic, and the diagonal border, have no
// place here and are dropped.
TTableFormat TTableFormat::FromDxf(const TDXFRecord& dxf)
{
    TTableFormat f;
    // The options say which parts count and the font holds their values, so when either is missing
    // no font part is marked as given.
    if (dxf.FontOptions.Present && dxf.Font.IsDefined()) {
        f.FontColorGiven = dxf.FontOptions.Color;
        f.BoldGiven = (dxf.FontOptions.StyleMask & BoldBit) != 0;
        f.ItalicGiven = (dxf.FontOptions.StyleMask & ItalicBit) != 0;
        f.UnderlineGiven = dxf.FontOptions.Underline;
        f.FontColor = dxf.Font.Color;
        f.FontStyle = dxf.Font.Style.Bits() & (BoldBit | ItalicBit);
        f.FontUnderline = static_cast<int32_t>(dxf.Font.Underline);
    }
    f.PatternGiven = dxf.FillOptions.Pattern;
    f.ForegroundGiven = dxf.FillOptions.Foreground;
    f.BackgroundGiven = dxf.FillOptions.Background;
    // A format without fill information keeps the empty fill, so that it
    // equals itself after a trip through a differential format.
    if (f.PatternGiven || f.ForegroundGiven || f.BackgroundGiven)
        f.Fill = dxf.Fill;
    if (dxf.BorderOptions.Present && dxf.Borders.IsSet()) {
        const TDxfBorderOptions& o = dxf.BorderOptions;
        // The order is that of TTableBorderLine. The two inner lines start as not given and are
        // filled in below if the format carries them.
        f.BorderGiven = {o.Left, o.Right, o.Top, o.Bottom, false, false};
        f.Borders = {dxf.Borders.Left, dxf.Borders.Right, dxf.Borders.Top, dxf.Borders.Bottom, {}, {}};
        if (const TZvOutsideBorders* inner = dxf.OutsideBorders.get()) {
            f.BorderGiven[TblHorizontal] = inner->HorizontalGiven;
            f.BorderGiven[TblVertical] = inner->VerticalGiven;
            f.Borders[TblHorizontal] = inner->Horizontal;
            f.Borders[TblVertical] = inner->Vertical;
        }
    }
    return f;
}

TRecordPtr<TDXFRecord> TTableFormat::ToDxf() const
{
    TRecordPtr<TDXFRecord> d = TDXFRecord::Create();
    if (HasFont()) {
        // Must come before the flags: on a font that is not yet defined it resets FontOptions and
        // marks it present.
        d->EnsureFont();
        d->FontOptions.Color = FontColorGiven;
        d->Font.Color = FontColor;
        d->FontOptions.StyleMask = static_cast<uint16_t>((BoldGiven ? BoldBit : 0) | (ItalicGiven ? ItalicBit : 0));
        // Masked so that a bit not marked as given does not reach the font: style bits 3 with bold
        // alone given become 1.
        d->Font.Style = TFontStyleSet::FromBits(FontStyle & d->FontOptions.StyleMask);
        d->FontOptions.Underline = UnderlineGiven;
        // FontUnderline is a plain number that callers can set, so a value outside the enum is
        // written as no underline instead of being cast. UnderlineGiven still stands.
        const bool known = FontUnderline >= 0 && FontUnderline <= static_cast<int32_t>(TUnderlineKind::DoubleAccounting);
        d->Font.Underline = known ? static_cast<TUnderlineKind>(FontUnderline) : TUnderlineKind::None;
    }
    if (PatternGiven || ForegroundGiven || BackgroundGiven) {
        d->Fill = Fill;
        d->FillOptions = {PatternGiven, ForegroundGiven, BackgroundGiven};
    }
    if (HasBorders()) {
        // Also creates OutsideBorders, which the inner lines below dereference.
        d->EnsureBorders();
        d->BorderOptions.Left = BorderGiven[TblLeft];
        d->BorderOptions.Right = BorderGiven[TblRight];
        d->BorderOptions.Top = BorderGiven[TblTop];
        d->BorderOptions.Bottom = BorderGiven[TblBottom];
        d->Borders.Left = Borders[TblLeft];
        d->Borders.Right = Borders[TblRight];
        d->Borders.Top = Borders[TblTop];
        d->Borders.Bottom = Borders[TblBottom];
        d->OutsideBorders->HorizontalGiven = BorderGiven[TblHorizontal];
        d->OutsideBorders->Horizontal = Borders[TblHorizontal];
        d->OutsideBorders->VerticalGiven = BorderGiven[TblVertical];
        d->OutsideBorders->Vertical = Borders[TblVertical];
    }
    return d;
}

bool TTableFormat::HasBorders() const
{
    for (bool given : BorderGiven)
        if (given)
            return true;
    return false;
}

// Flags are compared before values, so the value tests need to look at one side's flags alone. A
// leftover colour, underline or border line that is not given does not count, while the fill is
// compared whole.
bool TTableFormat::Equals(const TTableFormat& o) const
{
    if (FontColorGiven != o.FontColorGiven || BoldGiven != o.BoldGiven || ItalicGiven != o.ItalicGiven ||
        UnderlineGiven != o.UnderlineGiven)
        return false;
    if (FontColorGiven && FontColor != o.FontColor)
        return false;
    if ((BoldGiven || ItalicGiven) && FontStyle != o.FontStyle)
        return false;
    if (UnderlineGiven && FontUnderline != o.FontUnderline)
        return false;
    if (PatternGiven != o.PatternGiven || ForegroundGiven != o.ForegroundGiven || BackgroundGiven != o.BackgroundGiven ||
        !(Fill == o.Fill))
        return false;
    if (BorderGiven != o.BorderGiven)
        return false;
    for (size_t i = 0; i < Borders.size(); ++i)
        if (BorderGiven[i] && Borders[i] != o.Borders[i])
            return false;
    return true;
}

// Puts 0 in place of a font or border value that is not given: Equals ignores it, and equal
// formats must hash alike.
size_t TTableFormat::GetHashCode() const
{
    size_t h = FlagsHash({FontColorGiven, BoldGiven, ItalicGiven, UnderlineGiven});
    h = HashCombine(h, FontColorGiven ? FontColor.GetHashCode() : 0);
    h = HashCombine(h, BoldGiven || ItalicGiven ? FontStyle : 0);
    h = HashCombine(h, UnderlineGiven ? static_cast<size_t>(FontUnderline) : 0);
    h = HashCombine(h, FlagsHash({PatternGiven, ForegroundGiven, BackgroundGiven}));
    // Unconditional, as the comparison of the fill in Equals is.
    h = HashCombine(h, Fill.GetHashCode());
    h = HashCombine(h, FlagsHash({BorderGiven[0], BorderGiven[1], BorderGiven[2], BorderGiven[3], BorderGiven[4],
                                  BorderGiven[5]}));
    // The order of the lines is free as long as it stays fixed; it affects the hash value and
    // nothing else.
    for (size_t i : {0u, 2u, 1u, 3u, 4u, 5u})
        h = HashCombine(h, BorderGiven[i] ? Borders[i].GetHashCode() : 0);
    return h;
}

bool TCustomTableStyleSection::Equals(const TCustomTableStyleSection& other) const
{
    return StripeSize == other.StripeSize && Format.Equals(other.Format);
}

size_t TCustomTableStyleSection::GetHashCode() const
{
    return HashCombine(static_cast<size_t>(StripeSize), Format.GetHashCode());
}

std::shared_ptr<TCustomTableStyle> TCustomTableStyle::FromRecord(const TXlsxTableStyleRecord& record,
                                                                 const TDXFRecordList& dxfs)
{
    auto style = std::make_shared<TCustomTableStyle>(record.Name, record.Pivot, record.Table);
    for (int32_t slot = 0; slot < TableStyleSlotCount; ++slot) {
        const TXlsxTableStyleElement* e = record.GetElement(slot);
        // Skipped elements leave their slot null. With 10 formats in the list, indexes -1 and 10
        // are passed over and 9 is used. The test has to precede GetItem.
        if (!e || e->DxfIndex < 0 || e->DxfIndex >= dxfs.Count())
            continue;
        TCustomTableStyleSection& section = style->NewSection(slot);
        section.Format = TTableFormat::FromDxf(*dxfs.GetItem(e->DxfIndex));
        section.StripeSize = e->Size;
    }
    return style;
}

// Sections with equal formats share one index. Formats added on the way stay in dxfs even if the
// caller drops the record.
std::unique_ptr<TXlsxTableStyleRecord> TCustomTableStyle::ToRecord(TDXFRecordList& dxfs) const
{
    auto record = std::make_unique<TXlsxTableStyleRecord>(name_, isTable_, isPivot_);
    for (size_t slot = 0; slot < sections_.size(); ++slot) {
        if (!sections_[slot])
            continue;
        bool found = false;
        const int32_t dxf = dxfs.AddOrFind(sections_[slot]->Format.ToDxf(), found);
        record->SetElement(static_cast<int32_t>(slot), sections_[slot]->StripeSize, dxf);
    }
    return record;
}

// Callers run this before their cast to size_t, which would turn -1 into a huge index. With 28
// slots, 27 passes and 28 raises with the bounds 0 and 27.
void TCustomTableStyle::CheckSection(int32_t index)
{
    if (index < 0 || index >= TableStyleSlotCount)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"section", index, 0, TableStyleSlotCount - 1});
}

// Replaces a section already in the slot, which ends the life of references and pointers handed
// out for it. The style owns the new section, which starts with nothing given and a stripe size of
// 1.
TCustomTableStyleSection& TCustomTableStyle::NewSection(int32_t index)
{
    CheckSection(index);
    auto& slot = sections_[static_cast<size_t>(index)];
    slot = std::make_unique<TCustomTableStyleSection>();
    return *slot;
}

void TCustomTableStyle::RemoveSection(int32_t index)
{
    CheckSection(index);
    sections_[static_cast<size_t>(index)].reset();
}

// Null for an empty slot. The pointer holds until the slot is refilled or removed, or the style is
// destroyed.
const TCustomTableStyleSection* TCustomTableStyle::GetSection(int32_t index) const
{
    CheckSection(index);
    return sections_[static_cast<size_t>(index)].get();
}

// Sections are cloned rather than shared, so a later change to one style does not show in the
// other.
std::shared_ptr<TCustomTableStyle> TCustomTableStyle::Clone() const
{
    auto copy = std::make_shared<TCustomTableStyle>(name_, isPivot_, isTable_);
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i])
            copy->sections_[i] = sections_[i]->Clone();
    return copy;
}

bool TCustomTableStyle::Equals(const TCustomTableStyle& other) const
{
    if (!TIgnoreCaseEqual{}(name_, other.name_) || isPivot_ != other.isPivot_ || isTable_ != other.isTable_)
        return false;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const TCustomTableStyleSection* a = sections_[i].get();
        const TCustomTableStyleSection* b = other.sections_[i].get();
        // The first test catches a section present in one style alone, so b can be dereferenced
        // whenever a is set. A section that gives nothing still differs from an empty slot.
        if (!a != !b || (a && !a->Equals(*b)))
            return false;
    }
    return true;
}

// Ignores the case of the name, as Equals does. A change to the name, the flags or a section
// changes the hash, so a style must stay as it is while it serves as a key.
size_t TCustomTableStyle::GetHashCode() const
{
    size_t h = name_.empty() ? 0 : TIgnoreCaseHash{}(name_);
    h = HashCombine(h, FlagsHash({isPivot_, isTable_}));
    size_t sections = 0;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i])
            sections = HashCombine(sections, HashCombine(i, sections_[i]->GetHashCode()));
    return HashCombine(h, sections);
}

} // namespace zv
