#include "model/XFRecord.h"

#include "core/FillPattern.h"
#include "core/ZvBorders.h"
#include "model/BorderList.h"

namespace zv {

TRecordPtr<TXFRecord> TXFRecord::CreateDefaultCellXF(TBorderList& borders, TPatternList& patterns)
{
    return CreateFromValues(false, 0, 0, borders.AddBorder(TZvBorders::CreateDefault()),
                            patterns.AddPattern(TZvFillPattern::CreateDefault()), 0);
}

TRecordPtr<TXFRecord> TXFRecord::CreateFromValues(bool isStyle, int32_t fontIndex, int32_t formatIndex,
                                                  int32_t borderIndex, int32_t fillIndex, int32_t parent)
{
    TRecordPtr<TXFRecord> r(new TXFRecord());
    r->IsStyle = isStyle;
    r->FontIndex = fontIndex;
    r->FormatIndex = formatIndex;
    r->BorderIndex = borderIndex;
    r->FillIndex = fillIndex;
    r->Parent = isStyle ? NoParent : parent;
    return r;
}

TRecordPtr<TBaseRecord> TXFRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TXFRecord(*this)); }

int32_t TXFRecord::GetFontPosition(int32_t fontCount) const
{
    int32_t p = FontIndex >= 4 ? FontIndex - 1 : FontIndex;
    return p < 0 || p >= fontCount ? 0 : p;
}

void TXFRecordList::ReplaceXF(int32_t index, const std::function<void(TXFRecord&)>& change)
{
    change(*GetXF(index));
}

void TBiff8XFMap::AddXF(TRecordPtr<TXFRecord> xf)
{
    TXFRecordList& list = xf->IsStyle ? styleXFs_ : cellXFs_;
    positions_.push_back(TPos{list.Count(), xf->IsStyle});
    list.Add(std::move(xf));
}

int32_t TBiff8XFMap::GetCellXF(int32_t fileIndex) const
{
    if (fileIndex <= 0 || fileIndex >= TotalXFCount() || positions_[fileIndex].IsStyle)
        return 0;
    return positions_[fileIndex].Position;
}

int32_t TBiff8XFMap::GetStyleXF(int32_t fileIndex) const
{
    if (fileIndex < 0 || fileIndex >= TotalXFCount() || !positions_[fileIndex].IsStyle)
        return 0;
    return positions_[fileIndex].Position;
}

int32_t TBiff8XFMap::GetXFWithKind(int32_t fileIndex, bool& isStyle) const
{
    if (fileIndex < 0 || fileIndex >= TotalXFCount()) {
        isStyle = false;
        return 0;
    }
    isStyle = positions_[fileIndex].IsStyle;
    return positions_[fileIndex].Position;
}

} // namespace zv
