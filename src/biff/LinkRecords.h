#pragma once
// Placing of a sheet's hyperlink and data-validation records: HLINK with its
// HLINKTOOLTIP, DVAL and DV.
#include <cstdint>

#include "core/ByteArray.h"
#include "model/BaseRecord.h"

namespace zv {

class TSheet;
struct TFormulaReadContext;

struct TLinkRecord {
    int32_t Id = 0;
    // The body with its CONTINUE bodies joined.
    TByteSpan Body;
    // The current sheet; nil in the globals.
    TSheet* Sheet = nullptr;
    // The id of the record read before this one.
    int32_t LastRecordId = 0;
    const TFormulaReadContext* Formulas = nullptr;
};

// True when the record was one of these and was placed; false leaves it to
// the caller. An HLINKTOOLTIP that does not follow an HLINK: XlsErr 4.
bool PlaceLinkRecord(const TLinkRecord& record);

// A SUPBOOK, EXTERNSHEET, EXTERNNAME, XCT or CRN record as read, once its
// counts and lengths were checked against its body (XlsErr 14 past it,
// XlsErr 4 for a value it cannot hold). afterSupBook: a SUPBOOK came
// before; without one an EXTERNNAME, XCT or CRN belongs to no book (XlsErr 4).
// In recovery mode (the file's name given) a SUPBOOK whose sheet names do
// not read is reported and kept with "INVALID" for each of them.
TRecordPtr<TxBaseRecord> CheckedReferenceRecord(TRecordPtr<TxBaseRecord> record, bool afterSupBook,
                                                const std::u16string* recoveryFileName = nullptr);

} // namespace zv
