#include "model/ColInfoList.h"

#include "core/ZuraVezException.h"

namespace zv {

void TColInfoList::Clear()
{
    ColInfoRecords.Clear();
    DefColChars = -1;
    StandardWidth = -1;
}

void TColInfoList::CopyFrom(const TColInfoList& other, TSheetInfo* info)
{
    if (&other == this)
        RaiseXlsAdapterError(XlsErr{0});
    DefColChars = other.DefColChars;
    StandardWidth = other.StandardWidth;
    ColInfoRecords.Clear();
    ColInfoRecords.CopyFrom(&other.ColInfoRecords, info);
}

} // namespace zv
