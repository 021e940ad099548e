#include "model/StyleRecord.h"

#include <array>

#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

constexpr int32_t kBuiltInCount = 54;
constexpr size_t kMaxStyleNameLength = 255;

struct TBuiltInStyle {
    const char16_t* Name;
    int32_t Category;
};

constexpr std::array<TBuiltInStyle, kBuiltInCount> kBuiltInStyles = {{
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
}};

bool IsValidStyleName(std::u16string_view name) { return !name.empty() && name.size() <= kMaxStyleNameLength; }

void CheckStyleName(std::u16string_view name)
{
    if (name.empty())
        RaiseZuraVezError(ZvErr{154});
    if (name.size() > kMaxStyleNameLength)
        RaiseZuraVezError(ZvErr{155}, {static_cast<int>(kMaxStyleNameLength)});
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return GetOrdinalIgnoreCaseComparer().Equals(a, b);
}

} // namespace

std::u16string BuiltInStyleName(int32_t id, int32_t level)
{
    if (id == 1 || id == 2)
        return std::u16string(kBuiltInStyles[id].Name) + IntToStr(level + 1);
    if (id >= 0 && id < kBuiltInCount)
        return kBuiltInStyles[id].Name;
    return u"INTERNAL__" + IntToStr(id);
}

int32_t BuiltInStyleIdFromName(std::u16string_view name, int32_t& level)
{
    level = -1;
    while (!name.empty() && name.front() <= u' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() <= u' ')
        name.remove_suffix(1);
    if (EqualsIgnoreCase(name, kBuiltInStyles[0].Name)) {
        return 0;
    }
    for (int32_t id = 3; id < kBuiltInCount; ++id)
        if (EqualsIgnoreCase(name, kBuiltInStyles[id].Name))
            return id;
    for (int32_t id = 1; id <= 2; ++id) {
        std::u16string_view prefix = kBuiltInStyles[id].Name;
        if (name.size() == prefix.size() + 1 && EqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) {
            char16_t digit = name.back();
            if (digit >= u'1' && digit <= u'9') {
                level = digit - u'1';
                return id;
            }
        }
    }
    return -1;
}

int32_t GetBuiltInStyleCategory(int32_t id)
{
    return id >= 0 && id < kBuiltInCount ? kBuiltInStyles[id].Category : 0;
}

// --- TStyleRecord ----------------------------------------------------------

TRecordPtr<TStyleRecord> TStyleRecord::CreateBuiltIn(int32_t builtInId, int32_t xf, int32_t level)
{
    TRecordPtr<TStyleRecord> r(new TStyleRecord());
    r->BuiltInId = builtInId;
    r->Level = builtInId == 1 || builtInId == 2 ? level : -1;
    r->XFIndex = xf;
    r->Name = BuiltInStyleName(builtInId, r->Level);
    r->Category = GetBuiltInStyleCategory(builtInId);
    return r;
}

TRecordPtr<TStyleRecord> TStyleRecord::CreateUser(std::u16string_view name, int32_t xf, bool hidden)
{
    CheckStyleName(name);
    TRecordPtr<TStyleRecord> r(new TStyleRecord());
    r->Name = std::u16string(name);
    r->XFIndex = xf;
    r->Hidden = hidden;
    return r;
}

TRecordPtr<TBaseRecord> TStyleRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TStyleRecord(*this)); }

int64_t TStyleRecord::TotalSizeNoHeaders() const
{
    if (BuiltInId >= 0)
        return 4;
    // XF word, character count, option byte and the characters.
    bool wide = false;
    for (char16_t c : Name)
        wide = wide || c > 0xFF;
    return 2 + 2 + 1 + static_cast<int64_t>(Name.size()) * (wide ? 2 : 1);
}

int32_t TStyleRecord::CompareRec(const TBaseRecord& other) const
{
    const auto* style = dynamic_cast<const TStyleRecord*>(&other);
    if (!style)
        return 1;
    return GetOrdinalIgnoreCaseComparer().Compare(Name, style->Name);
}

// --- TStyleRecordList ------------------------------------------------------

void TStyleRecordList::Added(TStyleRecord* record, int32_t)
{
    byName_.insert_or_assign(record->Name, record);
    if (record->XFIndex == 0)
        normal_ = record;
}

void TStyleRecordList::Removed(TStyleRecord* record, int32_t)
{
    auto it = byName_.find(record->Name);
    if (it != byName_.end() && it->second == record)
        byName_.erase(it);
    if (normal_ == record)
        normal_ = nullptr;
}

TStyleRecord* TStyleRecordList::TryGetStyle(std::u16string_view name) const
{
    auto it = byName_.find(std::u16string(name));
    return it == byName_.end() ? nullptr : it->second;
}

int32_t TStyleRecordList::FindStyleXF(std::u16string_view name) const
{
    if (!IsValidStyleName(name))
        return -1;
    const TStyleRecord* style = TryGetStyle(name);
    return style ? style->XFIndex : -1;
}

std::u16string TStyleRecordList::GetStyleNameForXF(int32_t xf) const
{
    if (xf == 0)
        return normal_ ? normal_->Name : std::u16string();
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TStyleRecord* style = GetItem(i);
        if (style && style->XFIndex == xf)
            return style->Name;
    }
    return {};
}

void TStyleRecordList::SetStyle(std::u16string_view name, int32_t xf)
{
    CheckStyleName(name);
    if (TStyleRecord* style = TryGetStyle(name)) {
        style->XFIndex = xf;
        style->Placeholder = false;
        if (xf == 0)
            normal_ = style;
        return;
    }
    int32_t level = -1;
    int32_t id = BuiltInStyleIdFromName(name, level);
    Add(id >= 0 ? TStyleRecord::CreateBuiltIn(id, xf, level) : TStyleRecord::CreateUser(name, xf, false));
}

void TStyleRecordList::EnsureOutlineStyles()
{
    for (int32_t k = 1; k <= 14; ++k) {
        int32_t id = k % 2 == 1 ? 1 : 2;
        int32_t level = (k - 1) / 2;
        if (FindStyleXF(BuiltInStyleName(id, level)) >= 0)
            continue;
        TRecordPtr<TStyleRecord> style = TStyleRecord::CreateBuiltIn(id, k, level);
        style->Placeholder = true;
        Add(std::move(style));
    }
}

} // namespace zv
