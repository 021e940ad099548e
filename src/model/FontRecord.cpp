#include "model/FontRecord.h"

#include <algorithm>

namespace zv {

TRecordPtr<TFontRecord> TFontRecord::CreateFromFontFlag(const TZvFont& font, bool reusable)
{
    TRecordPtr<TFontRecord> r(new TFontRecord());
    r->Font = font;
    r->Reusable = reusable;
    return r;
}

TRecordPtr<TBaseRecord> TFontRecord::DoCopyTo(TSheetInfo*) const
{
    TRecordPtr<TFontRecord> r(new TFontRecord(*this));
    r->Reusable = true;
    return r;
}

TRecordPtr<TBaseRecord> TFontRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TFontRecord(*this)); }

int64_t TFontRecord::TotalSizeNoHeaders() const
{
    bool wide = std::any_of(Font.Name.begin(), Font.Name.end(), [](char16_t c) { return c > 0xFF; });
    return 14 + 2 + static_cast<int64_t>(Font.Name.size()) * (wide ? 2 : 1);
}

int32_t TFontRecordList::AddFontRecord(TRecordPtr<TFontRecord> record)
{
    int32_t p = Add(std::move(record));
    return p < 4 ? p : p + 1;
}

TZvFont TFontRecordList::GetFont(int32_t biffIndex) const
{
    if (Count() == 0)
        return TZvFont::CreateDefault();
    int32_t p = biffIndex == 4 ? 0 : biffIndex > 4 ? biffIndex - 1 : biffIndex;
    if (p < 0 || p >= Count())
        p = 0;
    return GetItem(p)->Font;
}

} // namespace zv
