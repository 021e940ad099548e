/*
 * Reads FONT bodies into records and keeps the list that turns BIFF font indexes into fonts.
 * PositionOf maps an index to a list position and BiffIndexOfPosition maps it back, so the gap at
 * 4 is handled by that pair. AddFont shares equal fonts through a dictionary built on first use,
 * extended by Added and dropped by Removed and KeepApart. It holds reusable fonts only, so code
 * that changes a font or its flag in place must drop it.
 */
#include "model/FontRecord.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "model/BiffStrings.h"

namespace zv {

namespace {

// The fixed fields take bytes 0 to 13; reading and size calculation both rely on this.
constexpr size_t kFontNameOffset = 14;

TUnderlineKind UnderlineOfByte(uint8_t value)
{
    switch (value) {
    case 0x01: return TUnderlineKind::Single;
    case 0x02: return TUnderlineKind::Double;
    case 0x21: return TUnderlineKind::SingleAccounting;
    case 0x22: return TUnderlineKind::DoubleAccounting;
    default: return TUnderlineKind::None;
    }
}

} // namespace

TRecordPtr<TFontRecord> TFontRecord::Create(int32_t id, const TCodePageDecoder* encoding, TByteSpan body)
{
    TRecordPtr<TFontRecord> r(new TFontRecord());
    r->RecordIdRead = id;
    TByteReader reader(body);
    TZvFont& font = r->Font;
    ReadEncodedString(false, body, kFontNameOffset, font.Name, encoding);
    font.Size = reader.U16At(0);
    // Options 0x0A, for example, give italic and strikeout. Bit 0 is no style and is kept apart in
    // OptionBit0.
    const uint16_t options = reader.U16At(2);
    font.Color = TExcelColor::FromBiffIndex(reader.U16At(4));
    TFontStyleSet style;
    if (reader.U16At(6) == 700)
        style.Include(TFontStyle::Bold);
    if (options & 0x02)
        style.Include(TFontStyle::Italic);
    if (options & 0x08)
        style.Include(TFontStyle::StrikeOut);
    if (options & 0x10)
        style.Include(TFontStyle::Outline);
    if (options & 0x20)
        style.Include(TFontStyle::Shadow);
    if (options & 0x40)
        style.Include(TFontStyle::Condense);
    if (options & 0x80)
        style.Include(TFontStyle::Extend);
    const uint16_t escapement = reader.U16At(8);
    if (escapement == 1)
        style.Include(TFontStyle::Superscript);
    else if (escapement == 2)
        style.Include(TFontStyle::Subscript);
    font.Style = style;
    font.Underline = UnderlineOfByte(reader.U8At(10));
    font.Family = reader.U8At(11);
    font.CharSet = reader.U8At(12);
    font.Scheme = TFontSchemeKind::None;
    r->OptionBit0 = (options & 0x01) != 0;
    r->ReservedByte = reader.U8At(13);
    return r;
}

TRecordPtr<TFontRecord> TFontRecord::CreateFromFontFlag(const TZvFont& font, bool reusable)
{
    TRecordPtr<TFontRecord> r(new TFontRecord());
    r->Font = font;
    r->Reusable = reusable;
    return r;
}

TRecordPtr<TBaseRecord> TFontRecord::DoCopyTo(TSheetInfo*) const
{
    // The copy loses a KeepApart mark and the reserved index, whereas Clone keeps both.
    TRecordPtr<TFontRecord> r(new TFontRecord(*this));
    r->Reusable = true;
    r->ReservedIndex = -1;
    return r;
}

TRecordPtr<TBaseRecord> TFontRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TFontRecord(*this)); }

int64_t TFontRecord::TotalSizeNoHeaders() const
{
    // One character above 0xFF makes the whole name two bytes per character. The 2 added below is
    // the count byte and the option byte: "Arial" gives 14 + 2 + 5 = 21.
    const bool wide = std::any_of(Font.Name.begin(), Font.Name.end(), [](char16_t c) { return c > 0xFF; });
    return static_cast<int64_t>(kFontNameOffset) + 2 + static_cast<int64_t>(Font.Name.size()) * (wide ? 2 : 1);
}

// --- TFontRecordList ----------------------------------------------------------

TFontRecordList::TFontRecordList() = default;
TFontRecordList::~TFontRecordList() = default;

int32_t TFontRecordList::PositionOf(int32_t biffIndex) const
{
    if (biffIndex == 4)
        return -1;
    // Index 5 is position 4; in a list of four fonts that is past the end and gives -1.
    const int32_t p = biffIndex > 4 ? biffIndex - 1 : biffIndex;
    return p < 0 || p >= Count() ? -1 : p;
}

void TFontRecordList::BuildDictionary()
{
    dictionary_ = std::make_unique<TDictionary>(static_cast<size_t>(Count()) + 8);
    // From the last to the first, so that of equal fonts the lowest wins.
    for (int32_t p = Count() - 1; p >= 0; --p) {
        const TFontRecord* f = GetItem(p);
        if (f && f->Reusable)
            dictionary_->insert_or_assign(f->Font, BiffIndexOfPosition(p));
    }
}

int32_t TFontRecordList::AddFont(const TZvFont& font)
{
    if (!dictionary_)
        BuildDictionary();
    auto it = dictionary_->find(font);
    if (it != dictionary_->end())
        return it->second;
    // The dictionary already exists here, so Added can enter the new font for the next lookup.
    return AddFontRecord(TFontRecord::CreateFromFont(font));
}

int32_t TFontRecordList::AddFontRecord(TRecordPtr<TFontRecord> record)
{
    return BiffIndexOfPosition(Add(std::move(record)));
}

TZvFont TFontRecordList::GetFont(int32_t biffIndex) const
{
    if (Count() == 0)
        return TZvFont::CreateDefault();
    return GetFontRecord(biffIndex)->Font;
}

TFontRecord* TFontRecordList::GetFontRecord(int32_t biffIndex) const
{
    const int32_t p = PositionOf(biffIndex);
    // An unusable index falls back to position 0, which an empty list lacks too; GetFont therefore
    // tests for that first.
    return GetItem(p < 0 ? 0 : p);
}

void TFontRecordList::SetFont(int32_t biffIndex, const TZvFont& font)
{
    if (biffIndex == 4)
        return;
    const int32_t p = PositionOf(biffIndex);
    if (p < 0)
        return;
    const TFontRecord* old = GetItem(p);
    // This is a fresh record: apart from the font and the flag, its fields, such as ReservedByte
    // and ColorCache, start from their defaults.
    SetItem(p, TFontRecord::CreateFromFontFlag(font, old ? old->Reusable : true));
}

void TFontRecordList::KeepApart(int32_t biffIndex)
{
    const int32_t p = PositionOf(biffIndex);
    if (p <= 0)
        return;
    GetItem(p)->Reusable = false;
    // The dictionary may still lead to this font; the next AddFont rebuilds it without the font.
    dictionary_.reset();
}

void TFontRecordList::TakeOverFonts(TFontRecordList& source)
{
    if (source.Count() == 0)
        return;
    // Taken from the back: one at a time from the front moves the rest each time.
    std::vector<TRecordPtr<TFontRecord>> taken;
    taken.reserve(static_cast<size_t>(source.Count()));
    while (source.Count() > 0)
        taken.push_back(source.Extract(source.Count() - 1));
    std::reverse(taken.begin(), taken.end());
    if (Count() == 0)
        Add(std::move(taken[0]));
    else
        SetItem(0, std::move(taken[0]));
    // With five fonts here and three in the source, source fonts 1 and 2 land at positions 5 and
    // 6, BIFF indexes 6 and 7. Indexes that referred to the source must be renumbered to match.
    for (size_t i = 1; i < taken.size(); ++i)
        Add(std::move(taken[i]));
}

void TFontRecordList::Added(TFontRecord* record, int32_t index)
{
    // Without a dictionary there is nothing to update, as BuildDictionary will read the whole list
    // later.
    if (!dictionary_ || !record->Reusable)
        return;
    const int32_t biffIndex = BiffIndexOfPosition(index);
    auto [it, inserted] = dictionary_->try_emplace(record->Font, biffIndex);
    // Of equal fonts the lowest index wins, the same rule BuildDictionary follows.
    if (!inserted && it->second > biffIndex)
        it->second = biffIndex;
}

void TFontRecordList::Removed(TFontRecord*, int32_t)
{
    // Positions after a removed font move; rebuilding on the next lookup is
    // simpler than renumbering.
    dictionary_.reset();
}

} // namespace zv
