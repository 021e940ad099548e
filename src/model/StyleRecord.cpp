/*
 * Represents cell styles as records joining a name to an XF index, and keeps the list of them. A
 * table of built-in styles, indexed by id, supplies names and categories, and a switch over the
 * same ids builds their formats. The list keeps a name index, an XF index rebuilt when needed, and
 * a pointer to the style of XF 0. Once the list is in name order, SetStyle queues new styles, and
 * DeleteStyle queues leaving ones; both update the name index at once. Settle later merges the
 * queues into the items, and has to run before work on positions or on the whole list.
 */
#include "model/StyleRecord.h"
#include "core/StrUtils.h"

#include <algorithm>
#include <iterator>

#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"
#include "model/Biff8XFMap.h"
#include "model/BiffStrings.h"

namespace zv {

namespace {

constexpr int32_t kBuiltInCount = 54;
constexpr size_t kFrtHeaderSize = 12;
constexpr size_t kMaxExtraProperties = 6999;

struct TBuiltInStyle {
    const char16_t* Name;
    int32_t Category;
};

// A style's place in this table is its id, so rows must not be moved or inserted: 8 is Hyperlink,
// 29 is Accent1 and 53 is Explanatory Text, and the cases of GetBuiltInStyleFormat count on that.
constexpr TBuiltInStyle kBuiltInStyles[] = {
    {u"Normal", 1},
    {u"RowLevel_", 2},
    {u"ColLevel_", 2},
    {u"Comma", 5},
    {u"Currency", 5},
    {u"Percent", 5},
    {u"Comma [0]", 5},
    {u"Currency [0]", 5},
    {u"Hyperlink", 2},
    {u"Followed Hyperlink", 2},
    {u"Note", 2},
    {u"Warning Text", 2},
    {u"Emphasis 1 (obsolete)", 4},
    {u"Emphasis 2 (obsolete)", 4},
    {u"Emphasis 3 (obsolete)", 4},
    {u"Title", 3},
    {u"Heading 1", 3},
    {u"Heading 2", 3},
    {u"Heading 3", 3},
    {u"Heading 4", 3},
    {u"Input", 2},
    {u"Output", 2},
    {u"Calculation", 2},
    {u"Check Cell", 2},
    {u"Linked Cell", 2},
    {u"Total", 3},
    {u"Good", 1},
    {u"Bad", 1},
    {u"Neutral", 1},
    {u"Accent1", 4},
    {u"20% - Accent1", 4},
    {u"40% - Accent1", 4},
    {u"60% - Accent1", 4},
    {u"Accent2", 4},
    {u"20% - Accent2", 4},
    {u"40% - Accent2", 4},
    {u"60% - Accent2", 4},
    {u"Accent3", 4},
    {u"20% - Accent3", 4},
    {u"40% - Accent3", 4},
    {u"60% - Accent3", 4},
    {u"Accent4", 4},
    {u"20% - Accent4", 4},
    {u"40% - Accent4", 4},
    {u"60% - Accent4", 4},
    {u"Accent5", 4},
    {u"20% - Accent5", 4},
    {u"40% - Accent5", 4},
    {u"60% - Accent5", 4},
    {u"Accent6", 4},
    {u"20% - Accent6", 4},
    {u"40% - Accent6", 4},
    {u"60% - Accent6", 4},
    {u"Explanatory Text", 2},
};
// The count bounds every id check below, so a row added or removed without changing it stops the
// build.
static_assert(std::size(kBuiltInStyles) == kBuiltInCount);

bool IsValidStyleName(std::u16string_view name) { return !name.empty() && name.size() <= TStyleRecord::MaxNameLength; }

void CheckStyleName(std::u16string_view name)
{
    if (name.empty())
        RaiseZuraVezError(ZvErr::EmptyName);
    if (name.size() > TStyleRecord::MaxNameLength)
        RaiseZuraVezError(ZvErr::NameTooLong, {static_cast<int>(TStyleRecord::MaxNameLength)});
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return GetOrdinalIgnoreCaseComparer().Equals(a, b);
}

// Values of the built-in style formats.
TExcelColor Rgb(uint32_t rgb) { return TExcelColor::FromRgbTint(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 0); }

void SolidFill(TZvFormat& f, const TExcelColor& color)
{
    f.Fill.Pattern = TZvFillPattern::PatternSolid;
    f.Fill.FgColor = color;
}

// Bold is only ever added; passing false leaves the font style as it was and does not clear it.
void FontColorBold(TZvFormat& f, const TExcelColor& color, bool bold)
{
    f.Font.Color = color;
    if (bold)
        f.Font.Style.Include(TFontStyle::Bold);
}

constexpr int32_t kThin = 1, kMedium = 2, kThick = 5, kDouble = 6;

} // namespace

// Outline levels are counted from 0 but named from 1, so id 1 with level 0 gives RowLevel_1. The
// sum is made in 64 bits so that the largest level cannot overflow. An id outside the table still
// gets a name, such as INTERNAL__54.
std::u16string BuiltInStyleName(int32_t id, int32_t level)
{
    if (id == 1 || id == 2)
        return std::u16string(kBuiltInStyles[id].Name) + IntToStr(static_cast<int64_t>(level) + 1);
    if (id >= 0 && id < kBuiltInCount)
        return kBuiltInStyles[id].Name;
    return u"INTERNAL__" + IntToStr(id);
}

// The reverse of BuiltInStyleName, ignoring case and surrounding blanks. The level is -1 except
// for outline styles: "collevel_3" gives id 2 and level 2. Only one digit from 1 to 9 is accepted,
// so RowLevel_10 is not built-in and gives -1.
int32_t BuiltInStyleIdFromName(std::u16string_view name, int32_t& level)
{
    level = -1;
    name = StrTrimView(name);
    if (EqualsIgnoreCase(name, kBuiltInStyles[0].Name))
        return 0;
    // Ids 1 and 2 are left out because their table entries are only prefixes; a bare RowLevel_
    // names no built-in style.
    for (int32_t id = 3; id < kBuiltInCount; ++id)
        if (EqualsIgnoreCase(name, kBuiltInStyles[id].Name))
            return id;
    for (int32_t id = 1; id <= 2; ++id) {
        const std::u16string_view prefix = kBuiltInStyles[id].Name;
        if (name.size() == prefix.size() + 1 && EqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) {
            const char16_t digit = name.back();
            if (digit >= u'1' && digit <= u'9') {
                level = digit - u'1';
                return id;
            }
        }
    }
    return -1;
}

int32_t GetBuiltInStyleCategory(int32_t id) { return id >= 0 && id < kBuiltInCount ? kBuiltInStyles[id].Category : 0; }

// A negative id gives a reset format. Any other id starts from the standard format and changes
// only what its style differs in, so ids without a case, such as 0 or 12, return the standard
// format marked as a style.
TZvFormat GetBuiltInStyleFormat(int32_t id)
{
    TZvFormat f;
    if (id < 0) {
        f.Reset();
        return f;
    }
    f = TZvFormat::CreateStandard();
    f.IsStyle = true;
    switch (id) {
    case 3: f.Format = u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"; break;
    case 4: f.Format = u"_(\"$\"\\ * #,##0.00_);_(\"$\"\\ * \\(#,##0.00\\);_(\"$\"\\ * \"-\"??_);_(@_)"; break;
    case 6: f.Format = u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"; break;
    case 7: f.Format = u"_(\"$\"\\ * #,##0_);_(\"$\"\\ * \\(#,##0\\);_(\"$\"\\ * \"-\"_);_(@_)"; break;
    case 8:
    case 9:
        // The two link styles differ only in their theme colour, 10 for id 8 and 11 for id 9.
        f.Font.Color = TExcelColor::FromTheme(id == 8 ? 10 : 11);
        f.Font.Underline = TUnderlineKind::Single;
        f.VAlignment = 0;
        f.Locked = false;
        break;
    case 10:
        f.Borders.SetAllSides(kThin, Rgb(0xB2B2B2));
        SolidFill(f, Rgb(0xFFFFCC));
        break;
    case 11: f.Font.Color = Rgb(0xFF0000); break;
    case 15:
        f.Font.Name = u"Cambria";
        f.Font.Size = 360;
        FontColorBold(f, TExcelColor::FromTheme(3), true);
        f.Font.Scheme = TFontSchemeKind::Major;
        break;
    case 16:
        f.Font.Size = 300;
        FontColorBold(f, TExcelColor::FromTheme(3), true);
        f.Borders.Bottom = TZvOneBorder::Create(kThick, TExcelColor::FromTheme(4));
        break;
    case 17:
        f.Font.Size = 260;
        FontColorBold(f, TExcelColor::FromTheme(3), true);
        f.Borders.Bottom = TZvOneBorder::Create(kThick, TExcelColor::FromThemeTint(4, 0.499984740745262));
        break;
    case 18:
        FontColorBold(f, TExcelColor::FromTheme(3), true);
        f.Borders.Bottom = TZvOneBorder::Create(kMedium, TExcelColor::FromThemeTint(4, 0.399975585192419));
        break;
    case 19: FontColorBold(f, TExcelColor::FromTheme(3), true); break;
    case 20:
        f.Font.Color = Rgb(0x3F3F76);
        f.Borders.SetAllSides(kThin, Rgb(0x7F7F7F));
        SolidFill(f, Rgb(0xFFCC99));
        break;
    case 21:
        FontColorBold(f, Rgb(0x3F3F3F), true);
        f.Borders.SetAllSides(kThin, Rgb(0x3F3F3F));
        SolidFill(f, Rgb(0xF2F2F2));
        break;
    case 22:
        FontColorBold(f, Rgb(0xFA7D00), true);
        f.Borders.SetAllSides(kThin, Rgb(0x7F7F7F));
        SolidFill(f, Rgb(0xF2F2F2));
        break;
    case 23:
        FontColorBold(f, TExcelColor::FromTheme(0), true);
        f.Borders.SetAllSides(kDouble, Rgb(0x3F3F3F));
        SolidFill(f, Rgb(0xA5A5A5));
        break;
    case 24:
        f.Font.Color = Rgb(0xFA7D00);
        f.Borders.Bottom = TZvOneBorder::Create(kDouble, Rgb(0xFF8001));
        break;
    case 25:
        f.Font.Style.Include(TFontStyle::Bold);
        f.Borders.Top = TZvOneBorder::Create(kThin, TExcelColor::FromTheme(4));
        f.Borders.Bottom = TZvOneBorder::Create(kDouble, TExcelColor::FromTheme(4));
        break;
    case 26:
        f.Font.Color = Rgb(0x006100);
        SolidFill(f, Rgb(0xC6EFCE));
        break;
    case 27:
        f.Font.Color = Rgb(0x9C0006);
        SolidFill(f, Rgb(0xFFC7CE));
        break;
    case 28:
        f.Font.Color = Rgb(0x9C6500);
        SolidFill(f, Rgb(0xFFEB9C));
        break;
    case 53:
        f.Font.Color = Rgb(0x7F7F7F);
        f.Font.Style.Include(TFontStyle::Italic);
        break;
    default:
        if (id >= 29 && id <= 52) {
            // Four styles per accent colour: the colour, then 20%, 40% and 60%.
            const int32_t theme = 4 + (id - 29) / 4;
            // Id 38, for example, is 9 past 29: its theme is 4 + 2 = 6 and the remainder 1 picks
            // the lightest tint, which is 20% - Accent3. The full colour and the 60% fill take
            // theme colour 0 for the font; the two lighter ones keep the standard font colour.
            switch ((id - 29) % 4) {
            case 0:
                f.Font.Color = TExcelColor::FromTheme(0);
                SolidFill(f, TExcelColor::FromTheme(theme));
                break;
            case 1: SolidFill(f, TExcelColor::FromThemeTint(theme, 0.799981688894314)); break;
            case 2: SolidFill(f, TExcelColor::FromThemeTint(theme, 0.599993896298105)); break;
            default:
                f.Font.Color = TExcelColor::FromTheme(0);
                SolidFill(f, TExcelColor::FromThemeTint(theme, 0.399975585192419));
                break;
            }
        }
        break;
    }
    return f;
}

// --- TStyleExRecord ------------------------------------------------------------

TRecordPtr<TBaseRecord> TStyleExRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TStyleExRecord(*this)); }

// --- TStyleRecord --------------------------------------------------------------

TRecordPtr<TStyleRecord> TStyleRecord::Create(int32_t, const TCodePageDecoder* encoding, const TBiff8XFMap* xfMap,
                                              TByteSpan body)
{
    TByteReader reader(body);
    const uint16_t word = reader.U16At(0);
    TRecordPtr<TStyleRecord> r(new TStyleRecord());
    // The low 12 bits are the XF index and the top bit marks a built-in style, so 0x8010 is a
    // built-in style on XF 16. With a map, the index is translated before it is stored.
    const int32_t xf = word & 0x0FFF;
    r->XFIndex = xfMap ? xfMap->GetStyleXF(xf) : xf;
    if (word & 0x8000) {
        r->BuiltInId = reader.U8At(2);
        const uint8_t level = reader.U8At(3);
        // A level byte of 255 means no level and is kept as -1, the value the Create functions use
        // for it too.
        r->Level = level == 255 ? -1 : level;
        r->Name = BuiltInStyleName(r->BuiltInId, level);
    } else {
        // With an encoding (BIFF5/7) the name has an 8-bit count.
        ReadEncodedString(encoding == nullptr, body, 2, r->Name, encoding);
    }
    return r;
}

// The other Create functions that take values end here, so an empty or overlong name raises an
// error whichever of them is called. The remaining values are stored as given, without checks.
TRecordPtr<TStyleRecord> TStyleRecord::CreateFromValues(std::u16string_view name, int32_t category, bool custom,
                                                        bool hidden, int32_t level, int32_t builtInId, int32_t xf)
{
    CheckStyleName(name);
    TRecordPtr<TStyleRecord> r(new TStyleRecord());
    r->Name = std::u16string(name);
    r->Category = category;
    r->Custom = custom;
    r->Hidden = hidden;
    r->Level = level;
    r->BuiltInId = builtInId;
    r->XFIndex = xf;
    return r;
}

TRecordPtr<TStyleRecord> TStyleRecord::CreateBuiltIn(int32_t builtInId, int32_t xf, int32_t level)
{
    // Only the row and column outline styles have a level; for other ids the argument is dropped
    // and -1 is stored.
    const int32_t outline = builtInId == 1 || builtInId == 2 ? level : -1;
    return CreateFromValues(BuiltInStyleName(builtInId, outline), GetBuiltInStyleCategory(builtInId), false, false,
                            outline, builtInId, xf);
}

TRecordPtr<TStyleRecord> TStyleRecord::CreateUser(std::u16string_view name, int32_t xf, bool hidden)
{
    return CreateFromValues(name, 0, false, hidden, -1, -1, xf);
}

// With a built-in id the given name is ignored, and the name and category come from the table.
// Without one, the style becomes a user style with category 0 and built-in id -1, whatever
// negative id was passed.
TRecordPtr<TStyleRecord> TStyleRecord::CreateNamed(std::u16string_view name, int32_t xf, int32_t builtInId,
                                                   bool custom, bool hidden, int32_t level)
{
    if (builtInId >= 0)
        return CreateFromValues(BuiltInStyleName(builtInId, level), GetBuiltInStyleCategory(builtInId), custom, hidden,
                                level, builtInId, xf);
    return CreateFromValues(name, 0, custom, hidden, level, -1, xf);
}

TRecordPtr<TBaseRecord> TStyleRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TStyleRecord(*this)); }

// A built-in style takes 4 bytes: the XF word, the id and the level. A user style takes 5 bytes
// plus its characters, and one character above 0xFF makes all of them two bytes wide: six narrow
// characters give 11 bytes, six wide ones 17.
int64_t TStyleRecord::TotalSizeNoHeaders() const
{
    if (BuiltInId >= 0)
        return 4;
    const bool wide = std::any_of(Name.begin(), Name.end(), [](char16_t c) { return c > 0xFF; });
    // XF word, character count, option byte and the characters.
    return 2 + 2 + 1 + static_cast<int64_t>(Name.size()) * (wide ? 2 : 1);
}

// A record of another type sorts before a style. Names are compared without case, which is also
// the order Settle merges by.
int32_t TStyleRecord::CompareRec(const TBaseRecord& other) const
{
    const auto* style = dynamic_cast<const TStyleRecord*>(&other);
    if (!style)
        return 1;
    return GetOrdinalIgnoreCaseComparer().Compare(Name, style->Name);
}

// --- TStyleRecordList ----------------------------------------------------------

void TStyleRecordList::Added(TStyleRecord* record, int32_t)
{
    // placingInOrder_ is true only while SetStyle queues a style. Any other call clears the
    // name-order flag, and it stays cleared until the next Sort.
    inNameOrder_ = inNameOrder_ && placingInOrder_;
    byXFValid_ = false;
    // Of several styles with one name, the latest to arrive is the one found by name.
    byName_.insert_or_assign(record->Name, record);
    if (record->XFIndex == 0)
        normal_ = record;
}

void TStyleRecordList::Removed(TStyleRecord* record, int32_t)
{
    byXFValid_ = false;
    auto it = byName_.find(record->Name);
    // The entry goes only if it still points to this record; a later style of the same name may
    // have taken it over, and must stay findable.
    if (it != byName_.end() && it->second == record)
        byName_.erase(it);
    if (normal_ == record)
        normal_ = nullptr;
}

// Finds styles still waiting in the queue too, since SetStyle enters them in the index before they
// have a position.
TStyleRecord* TStyleRecordList::TryGetStyle(std::u16string_view name) const
{
    auto it = byName_.find(std::u16string(name));
    return it == byName_.end() ? nullptr : it->second;
}

// Returns -1 both for an unknown name and for one that is empty or too long, without raising an
// error.
int32_t TStyleRecordList::FindStyleXF(std::u16string_view name) const
{
    if (!IsValidStyleName(name))
        return -1;
    const TStyleRecord* style = TryGetStyle(name);
    return style ? style->XFIndex : -1;
}

std::u16string TStyleRecordList::GetStyleNameForXF(int32_t xf) const
{
    // A normal style repointed to another XF names that XF, no longer XF 0.
    if (xf == 0 && normal_ && normal_->XFIndex == 0)
        return normal_->Name;
    // The index is rebuilt from the whole list when marked stale. If several styles share an XF,
    // the last one in the list gives the name.
    if (!byXFValid_) {
        byXF_.clear();
        for (int32_t i = 0; i < Count(); ++i)
            if (const TStyleRecord* style = GetItem(i))
                byXF_.insert_or_assign(style->XFIndex, style);
        byXFValid_ = true;
    }
    auto it = byXF_.find(xf);
    // A style whose XF changed since the index was built is looked up again.
    if (it != byXF_.end() && it->second->XFIndex != xf) {
        // The second call ends the search: a freshly built index files each style under its
        // present XF, so the mismatch cannot occur again.
        byXFValid_ = false;
        return GetStyleNameForXF(xf);
    }
    return it == byXF_.end() ? std::u16string() : it->second->Name;
}

void TStyleRecordList::Sort()
{
    // Queued styles must be in the list before it is sorted, or they would be missing from it and
    // a removed one would still take part.
    Settle();
    TBaseRecordList::Sort();
    // Sorting can change which of several styles on one XF comes last, and so which name that XF
    // gives.
    byXFValid_ = false;
    inNameOrder_ = true;
}

// Repoints the style of that name to the XF, or creates it when there is none. An existing record
// is changed in place, so pointers to it stay good, but its extra properties are dropped and it no
// longer counts as a placeholder.
void TStyleRecordList::SetStyle(std::u16string_view name, int32_t xf)
{
    CheckStyleName(name);
    if (TStyleRecord* style = TryGetStyle(name)) {
        byXFValid_ = false;
        style->XFIndex = xf;
        style->ExtraProperties.clear();
        style->Placeholder = false;
        if (xf == 0)
            normal_ = style;
        return;
    }
    int32_t level = -1;
    const int32_t id = BuiltInStyleIdFromName(name, level);
    // A name that matches a built-in style gives that style with the table's spelling: "good"
    // becomes Good with id 26. Any other name becomes a visible user style.
    TRecordPtr<TStyleRecord> style =
        id >= 0 ? TStyleRecord::CreateBuiltIn(id, xf, level) : TStyleRecord::CreateUser(name, xf, false);
    // The list keeps its styles in name order once a style is placed by name.
    if (!inNameOrder_) {
        // The first style placed by name in an unordered list pays for a full sort; later ones can
        // then be queued.
        Add(std::move(style));
        Sort();
        return;
    }
    // Placed by the next read by position; the name index has it now.
    placingInOrder_ = true;
    Added(style.get(), -1);
    placingInOrder_ = false;
    // Moving the smart pointer leaves the record at its address, so the pointer just entered in
    // the name index stays good.
    arriving_.push_back(std::move(style));
}

// The style vanishes from the indexes at once, but its record lives on in the list or the queue
// until Settle. A null pointer or a style already leaving is ignored, so deleting twice does no
// harm.
void TStyleRecordList::DeleteStyle(const TStyleRecord* style)
{
    if (!style || leaving_.count(style))
        return;
    Removed(const_cast<TStyleRecord*>(style), -1);
    leaving_.insert(style);
}

// Removals go first and cover the queue as well as the list, so a style added and deleted between
// two calls never gets a position. Calling it with nothing waiting costs two tests.
void TStyleRecordList::Settle() const
{
    if (arriving_.empty() && leaving_.empty())
        return;
    // Reads by position are const; placing the waiting edits changes no answer.
    const_cast<TStyleRecordList*>(this)->EditItems([this](std::vector<TRecordPtr<TStyleRecord>>& items) {
        if (!leaving_.empty()) {
            const auto isLeaving = [this](const TRecordPtr<TStyleRecord>& r) {
                return r && leaving_.count(r.get()) > 0;
            };
            std::erase_if(items, isLeaving);
            std::erase_if(arriving_, isLeaving);
            // Erasing released the records, so the pointers in this set must not outlive this
            // step: a new style could get the same address and be taken for a leaving one.
            leaving_.clear();
        }
        if (arriving_.empty())
            return;
        const auto less = [this](const TRecordPtr<TStyleRecord>& a, const TRecordPtr<TStyleRecord>& b) {
            // Null entries order before all records and equal to each other, which keeps the
            // ordering consistent for the sort and the merge.
            if (!a || !b)
                return !a && b;
            return Compare(*a, *b) < 0;
        };
        // A stable sort and a merge that takes the list's record first on a
        // tie put each new style after every style not ordering after it, as
        // one insertion at a time in arrival order would.
        std::stable_sort(arriving_.begin(), arriving_.end(), less);
        // The merge needs the list to be in name order already, which is why SetStyle queues only
        // while inNameOrder_ holds. With Bad and Good in the list and Zeta and Alpha arriving, the
        // queue is sorted to Alpha, Zeta and the result is Alpha, Bad, Good, Zeta.
        std::vector<TRecordPtr<TStyleRecord>> merged;
        merged.reserve(items.size() + arriving_.size());
        std::merge(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()),
                   std::make_move_iterator(arriving_.begin()), std::make_move_iterator(arriving_.end()),
                   std::back_inserter(merged), less);
        items.swap(merged);
        arriving_.clear();
    });
}

void TStyleRecordList::Delete(int32_t index)
{
    // The index counts positions in the settled list; with edits still waiting it could name
    // another style.
    Settle();
    TBaseRecordList::Delete(index);
}

void TStyleRecordList::Clear()
{
    Settle();
    TBaseRecordList::Clear();
}

int64_t TStyleRecordList::TotalSize() const
{
    // Leaving styles must not be counted, and queued ones must.
    Settle();
    return TBaseRecordList::TotalSize();
}

int64_t TStyleRecordList::TotalSizeNoHeaders() const
{
    Settle();
    return TBaseRecordList::TotalSizeNoHeaders();
}

void TStyleRecordList::CopyFrom(const TBaseRecordList* list, TSheetInfo* info)
{
    // Both lists are settled: this one so that no queued edit lands in the copied content later,
    // the source so that its waiting styles are copied too.
    Settle();
    if (const auto* styles = dynamic_cast<const TStyleRecordList*>(list))
        styles->Settle();
    TBaseRecordList::CopyFrom(list, info);
}

// Adds to an existing style what the extension record knows about it: hidden and custom marks,
// category, built-in id and extra properties. It never creates a style, so the matching style must
// be in the list first.
void TStyleRecordList::ApplyStyleEx(const TStyleExRecord& record)
{
    TByteReader reader(record.GetData());
    reader.Seek(kFrtHeaderSize);
    const uint8_t flags = reader.ReadU8();
    const uint8_t category = reader.ReadU8();
    const uint8_t builtInId = reader.ReadU8();
    const uint8_t level = reader.ReadU8();
    const uint16_t length = reader.ReadU16();
    // The stored name is read even when a built-in style will not use it, because the extra
    // properties begin right after it.
    std::u16string ownName = reader.ReadUtf16(reader.CheckCount(length, 2));
    const std::u16string name = (flags & 0x01) ? BuiltInStyleName(builtInId, level) : std::move(ownName);
    TStyleRecord* style = TryGetStyle(name);
    // The name found must match character by character, case included; otherwise nothing is
    // changed.
    if (!style || style->Name != name)
        return;
    style->Hidden = (flags & 0x02) != 0;
    style->Custom = (flags & 0x04) != 0;
    style->Category = category;
    style->BuiltInId = (flags & 0x01) ? builtInId : -1;
    const TByteSpan rest = reader.Rest();
    // The rest is kept as raw bytes. When it is empty or longer than the limit, the properties
    // from before are cleared, so none stay behind from an earlier record.
    if (!rest.empty() && rest.size() <= kMaxExtraProperties)
        style->ExtraProperties.assign(rest.begin(), rest.end());
    else
        style->ExtraProperties.clear();
}

// Makes sure that seven row and seven column outline styles exist. Odd k are rows, even k columns,
// and k is also the XF index: k = 5 gives RowLevel_3 on XF 5, and k = 6 gives ColLevel_3 on XF 6.
// XFs 1 to 14 must therefore be the outline formats in that order.
void TStyleRecordList::EnsureOutlineStyles()
{
    for (int32_t k = 1; k <= 14; ++k) {
        const int32_t id = k % 2 == 1 ? 1 : 2;
        const int32_t level = (k - 1) / 2;
        if (FindStyleXF(BuiltInStyleName(id, level)) >= 0)
            continue;
        TRecordPtr<TStyleRecord> style = TStyleRecord::CreateBuiltIn(id, k, level);
        // Marks the style as merely filled in; SetStyle takes the mark off when the style is set
        // by name.
        style->Placeholder = true;
        Add(std::move(style));
    }
}

} // namespace zv
