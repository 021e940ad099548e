/*
 * Keeps a sheet's custom views in order with an index by GUID beside them, and copies views and
 * autofilter state. Append is the one way into the list, which keeps the two in step. Opening a
 * view also makes it current; copying a list leaves the current view as it was.
 */
#include "model/CustomViews.h"

#include <algorithm>

#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

void TAutoFilter::CopyFrom(const TAutoFilter& other, TSheetInfo* info)
{
    DropDownCount = other.DropDownCount;
    Filters.CopyFrom(&other.Filters, info);
    KeptXml = other.KeptXml;
}

void TAutoFilter::Clear()
{
    // Not 0, which IsSet would take for an autofilter being there.
    DropDownCount = -1;
    Filters.Clear();
    KeptXml.clear();
}

TCustomView::TCustomView(TRecordPtr<TxBaseRecord> begin) : begin_(std::move(begin)) {}

std::array<uint8_t, 16> TCustomView::GetGuid() const
{
    std::array<uint8_t, 16> guid{};
    if (begin_ && begin_->Data.size() >= guid.size())
        std::copy_n(begin_->Data.begin(), guid.size(), guid.begin());
    return guid;
}

std::unique_ptr<TCustomView> TCustomView::Copy(TSheetInfo* info) const
{
    auto copy = std::make_unique<TCustomView>(
        begin_ ? StaticRecordCast<TxBaseRecord>(TBaseRecord::CopyTo(begin_.get(), info)) : nullptr);
    copy->Records.CopyFrom(&Records, info);
    copy->AutoFilter.CopyFrom(AutoFilter, info);
    return copy;
}

TCustomView& TCustomViewList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *views_[static_cast<size_t>(index)];
}

void TCustomViewList::Append(std::unique_ptr<TCustomView> view)
{
    // A later view of a GUID is kept, but the first one answers for it.
    byGuid_.emplace(view->GetGuid(), view.get());
    views_.push_back(std::move(view));
}

TCustomView& TCustomViewList::Open(std::unique_ptr<TCustomView> view)
{
    Append(std::move(view));
    current_ = views_.back().get();
    return *current_;
}

TCustomView* TCustomViewList::FindByGuid(const std::array<uint8_t, 16>& guid) const
{
    const auto found = byGuid_.find(guid);
    return found == byGuid_.end() ? nullptr : found->second;
}

// Adds to the views already here. Copying a list onto itself is refused, because appending would
// grow the vector that the loop is walking.
void TCustomViewList::CopyFrom(const TCustomViewList& other, TSheetInfo* info)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    for (const auto& view : other.views_)
        Append(view->Copy(info));
}

} // namespace zv
