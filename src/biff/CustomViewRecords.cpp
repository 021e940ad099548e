/*
 * Sorts a sheet's records into its custom views and autofilters. Whether a view is open steers the
 * choice: view settings are taken only inside one, while autofilter records fall back to the
 * sheet's own filter. A false result means nothing was stored and makeRecord was not called.
 */
#include "biff/CustomViewRecords.h"

#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "model/CustomViews.h"
#include "model/Sheet.h"

namespace zv {

using namespace biff;

namespace {

// The records a custom view keeps of its own.
bool IsViewSetting(int32_t id)
{
    switch (id) {
    case IdSelection:
    case IdHPageBreaks:
    case IdVPageBreaks:
    case IdHeader:
    case IdFooter:
    case IdHCenter:
    case IdVCenter:
    case IdLeftMargin:
    case IdRightMargin:
    case IdTopMargin:
    case IdBottomMargin:
    case IdSetup:
    case IdPrintHeaders:
    case IdPrintGridLines:
    case IdPls:
        return true;
    default:
        return false;
    }
}

} // namespace

bool PlaceViewRecord(int32_t id, TByteSpan body, TSheet& sheet,
                     const std::function<TRecordPtr<TxBaseRecord>()>& makeRecord)
{
    if (!sheet.CustomViews || !sheet.AutoFilter)
        return false;
    TCustomViewList& views = *sheet.CustomViews;
    TCustomView* view = views.Current();
    // Bound before the switch, so both autofilter cases write to the same owner.
    TAutoFilter& filter = view ? view->AutoFilter : *sheet.AutoFilter;
    switch (id) {
    case IdUsersViewBegin:
        views.Open(std::make_unique<TCustomView>(makeRecord()));
        return true;
    case IdUsersViewEnd:
        // The end record carries nothing: it goes with the group.
        if (!view)
            return false;
        views.Close();
        return true;
    // The count takes two bytes, so a one-byte body gives 0 as well.
    case IdAutoFilterInfo:
        // An empty body reads as no drop-downs.
        filter.DropDownCount = body.size() >= 2 ? TByteReader(body).U16At(0) : 0;
        return true;
    case IdAutoFilter:
        filter.Filters.Add(makeRecord());
        return true;
    default:
        // A margin record outside a view is refused, as is an unlisted id inside one.
        if (!view || !IsViewSetting(id))
            return false;
        view->Records.Add(makeRecord());
        return true;
    }
}

} // namespace zv
