#pragma once
// Placing of a sheet's custom-view groups and autofilter records: between
// USERSVIEWBEGIN and USERSVIEWEND the view's selection, page breaks,
// headers, margins, centring, page setup and autofilter records belong to
// the view, not to the sheet.
#include <cstdint>
#include <functional>

#include "core/ByteArray.h"
#include "model/BaseRecord.h"

namespace zv {

class TSheet;

// True when the record was placed; false leaves it to the caller.
bool PlaceViewRecord(int32_t id, TByteSpan body, TSheet& sheet,
                     const std::function<TRecordPtr<TxBaseRecord>()>& makeRecord);

} // namespace zv
