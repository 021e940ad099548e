#pragma once
// Placing of the print records of a sheet: the page setup (HEADER, FOOTER,
// HEADERFOOTER, the margins, HCENTER, VCENTER, PRINTSIZE, SETUP, PLS), the
// manual page breaks, and the records of custom views, which describe a
// view's own settings and so are kept with the view instead.
#include <span>
#include <string>

#include "biff/SettingsRecords.h"

namespace zv {

class TPageBreakList;
struct THeaderAndFooter;

// True when the record went to the sheet's page setup, page breaks or
// custom views.
bool PlacePageSetupRecord(const TSettingsRecord& record, TSheet& sheet);

// HEADER or FOOTER: an empty body is the empty text, else a BIFF8 string
// with a 2-byte count.
std::u16string ReadHeaderFooterText(std::span<const uint8_t> body);
// The double at offset 0; 0.0 for a body shorter than 8 bytes.
double ReadMarginValue(std::span<const uint8_t> body);
// HEADERFOOTER after its 12-byte frame header: the view it names (all-zero:
// the sheet itself) and its even and first-page texts and options. False
// when the body is too short to say anything.
bool ReadHeaderFooterExtension(std::span<const uint8_t> body, bool& forSheet, THeaderAndFooter& result);
// HORIZONTALPAGEBREAKS or VERTICALPAGEBREAKS into its list, a last row or
// column at the BIFF8 limit widened to the sheet's. Entries past the body:
// XlsErr 4, nothing added.
void AddPageBreakRecord(TPageBreakList& list, std::span<const uint8_t> body);

} // namespace zv
