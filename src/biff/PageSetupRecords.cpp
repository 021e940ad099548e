/*
 * Files a sheet's print-setting records where they belong. PlacePageSetupRecord offers each record
 * to the open custom view first, then sends page breaks to the sheet's globals and the rest to its
 * TPageSetup; false hands the record back to the caller. The result depends on record order, since
 * the same ids mean the view while one is open and the sheet otherwise. The header and footer
 * extension is the exception: it names its owner by GUID.
 */
#include "biff/PageSetupRecords.h"

#include <algorithm>
#include <bit>

#include "biff/BiffLimits.h"
#include "biff/RecordIds.h"
#include "biff/SheetDataRecords.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/BiffStrings.h"
#include "model/CustomViews.h"
#include "model/PageBreaks.h"
#include "model/PageSetup.h"
#include "model/Sheet.h"
#include "formulas/FormulaSideRecords.h"

namespace zv {

namespace {

using namespace biff;

// Two ids the record table lists without a name.
enum : int32_t {
    IdPrintSize = 0x0033,
    IdHeaderFooter = 0x089C,
};

// The frame header of a future record, then the view's GUID and the flags.
constexpr size_t HfGuid = 12;
constexpr size_t HfFlags = 28;
// The four text lengths, one word each, fill bytes 30 to 37, so the texts start at 38.
constexpr size_t HfCounts = 30;
constexpr size_t HfTexts = 38;

// Only the exact value 1 is true; 2, or a body under two bytes, is false.
bool IsTrueWord(std::span<const uint8_t> body) { return body.size() >= 2 && TByteReader::Load16(body.data()) == 1; }

// The custom view being read, if any: the records between its USERSVIEWBEGIN
// and USERSVIEWEND belong to it.
TCustomView* OpenCustomView(const TSheet& sheet)
{
    return sheet.CustomViews ? sheet.CustomViews->Current() : nullptr;
}

// HEADERFOOTER is not listed because it finds its view by GUID, not by position. USERSVIEWEND is
// listed, so the closing record is kept with the view's own.
bool IsCustomViewContent(int32_t id)
{
    switch (id) {
    case IdSelection: case IdHPageBreaks: case IdVPageBreaks: case IdHeader: case IdFooter: case IdHCenter:
    case IdVCenter: case IdLeftMargin: case IdRightMargin: case IdTopMargin: case IdBottomMargin: case IdPls:
    case IdSetup: case IdPrintHeaders: case IdPrintGridLines: case IdPrintSize: case IdUsersViewEnd:
        return true;
    default:
        return false;
    }
}

// Has to run before any sheet setting is stored, or a view's margins and headers would overwrite
// the sheet's.
bool PlaceCustomViewRecord(const TSettingsRecord& c, TSheet& sheet)
{
    TCustomView* view = OpenCustomView(sheet);
    if (!view || !IsCustomViewContent(c.Id))
        return false;
    view->Records.Add(c.MakeRecord());
    return true;
}

bool PlaceBreaks(const TSettingsRecord& c, TSheet& sheet)
{
    if (!sheet.SheetGlobals)
        return false;
    AddPageBreakRecord(c.Id == IdHPageBreaks ? sheet.SheetGlobals->HPageBreaks : sheet.SheetGlobals->VPageBreaks,
                       c.Body);
    return true;
}

void PlaceHeaderFooterExtension(const TSettingsRecord& c, TSheet& sheet)
{
    // The GUID ends at byte 27, so a body needs at least 28 bytes to say whose it is; a shorter
    // one is dropped.
    if (c.Body.size() <= 27)
        return;
    std::array<uint8_t, 16> guid;
    std::copy_n(c.Body.begin() + HfGuid, guid.size(), guid.begin());
    // An all-zero GUID stands for the sheet itself, any other for a custom view.
    if (std::any_of(guid.begin(), guid.end(), [](uint8_t b) { return b != 0; })) {
        // A custom view's, written after the views: kept as it is with the
        // view its identifier names, dropped unread when no view has it.
        if (TCustomView* view = sheet.CustomViews ? sheet.CustomViews->FindByGuid(guid) : nullptr)
            view->Records.Add(c.MakeRecord());
        return;
    }
    bool forSheet = false;
    THeaderAndFooter read;
    if (!ReadHeaderFooterExtension(c.Body, forSheet, read))
        return;
    THeaderAndFooter& target = sheet.PageSetup->HeaderFooter;
    // The default texts come from the HEADER and FOOTER records and are not part of this one. They
    // are moved into the new value first, because the assignment below replaces the whole target.
    read.DefaultHeader = std::move(target.DefaultHeader);
    read.DefaultFooter = std::move(target.DefaultFooter);
    target = std::move(read);
}

} // namespace

// An empty body is valid and means no text; it returns before the string reader looks for a
// length.
std::u16string ReadHeaderFooterText(std::span<const uint8_t> body)
{
    std::u16string text;
    if (body.empty())
        return text;
    int64_t used = 0;
    ReadUnicodeString(true, body, 0, used, text);
    return text;
}

// Takes the eight bytes as the bits of a double, with no numeric conversion; a shorter body gives
// 0.
double ReadMarginValue(std::span<const uint8_t> body)
{
    return body.size() >= 8 ? std::bit_cast<double>(TByteReader::Load64(body.data())) : 0.0;
}

// Reads as far as the body goes and still returns true: 28 bytes give only forSheet, 29 to 38 add
// the flags, and more add the texts. False means the GUID does not fit, and forSheet is then not
// set.
bool ReadHeaderFooterExtension(std::span<const uint8_t> body, bool& forSheet, THeaderAndFooter& result)
{
    result.Clear();
    if (body.size() <= 27)
        return false;
    const auto guid = body.subspan(HfGuid, 16);
    forSheet = std::all_of(guid.begin(), guid.end(), [](uint8_t b) { return b == 0; });
    if (body.size() <= HfFlags)
        return true;
    const uint8_t flags = body[HfFlags];
    result.DiffEvenPages = (flags & 0x01) != 0;
    result.DiffFirstPage = (flags & 0x02) != 0;
    result.ScaleWithDoc = (flags & 0x04) != 0;
    result.AlignMargins = (flags & 0x08) != 0;
    if (body.size() <= HfTexts)
        return true;
    TByteReader r(body, XlsErr::InvalidFile);
    std::u16string* texts[] = {&result.EvenHeader, &result.EvenFooter, &result.FirstHeader, &result.FirstFooter};
    const bool wanted[] = {result.DiffEvenPages, result.DiffEvenPages, result.DiffFirstPage, result.DiffFirstPage};
    size_t at = HfTexts;
    for (size_t i = 0; i < 4; ++i) {
        // The lengths for i = 0 to 3 are at 30, 32, 34 and 36, in the order of texts above. A zero
        // length has no bytes in the text area, so the position stays.
        const uint16_t count = r.U16At(HfCounts + 2 * i);
        if (count == 0)
            continue;
        // A text's characters follow the previous one whether it is wanted
        // or not.
        std::u16string text;
        int64_t used = 0;
        ReadUnicodeString(false, body, at, used, text, count, true);
        at += static_cast<size_t>(used);
        if (wanted[i])
            *texts[i] = std::move(text);
    }
    return true;
}

// Reads the whole body before the list is touched, so a body that fails part way adds no breaks.
void AddPageBreakRecord(TPageBreakList& list, std::span<const uint8_t> body)
{
    TByteReader r(body, XlsErr::InvalidFile);
    const uint16_t count = r.ReadU16();
    // Each break is three words, 6 bytes. The count is checked against the body before the vector
    // is sized by it.
    r.CheckCount(count, 6);
    std::vector<TPageBreak> breaks(count);
    for (TPageBreak& b : breaks) {
        b.Key = r.ReadU16();
        b.First = r.ReadU16();
        b.Last = r.ReadU16();
        // A horizontal break runs across columns, so its end is a column, and a vertical one's end
        // is a row; the conversion is therefore that of the other axis.
        b.Last = list.IsHorizontal() ? Biff8ColToInternal(b.Last) : Biff8RowToInternal(b.Last);
    }
    list.AddBreaks(breaks);
}

// Page breaks come before the PageSetup test because they are stored in SheetGlobals and do not
// need it.
bool PlacePageSetupRecord(const TSettingsRecord& c, TSheet& sheet)
{
    if (PlaceCustomViewRecord(c, sheet))
        return true;
    if (c.Id == IdHPageBreaks || c.Id == IdVPageBreaks)
        return PlaceBreaks(c, sheet);
    if (!sheet.PageSetup)
        return false;
    TPageSetup& page = *sheet.PageSetup;
    switch (c.Id) {
    case IdHeader: page.HeaderFooter.SetDefaultHeader(ReadHeaderFooterText(c.Body)); return true;
    case IdFooter: page.HeaderFooter.SetDefaultFooter(ReadHeaderFooterText(c.Body)); return true;
    case IdLeftMargin: page.LeftMargin = ReadMarginValue(c.Body); return true;
    case IdRightMargin: page.RightMargin = ReadMarginValue(c.Body); return true;
    case IdTopMargin: page.TopMargin = ReadMarginValue(c.Body); return true;
    case IdBottomMargin: page.BottomMargin = ReadMarginValue(c.Body); return true;
    case IdHCenter: page.HCenter = IsTrueWord(c.Body); return true;
    case IdVCenter: page.VCenter = IsTrueWord(c.Body); return true;
    case IdPrintSize: page.PrintSize = GetRecordWordOrZero(c.Body); return true;
    // The body is only a view of bytes held elsewhere, so the record gets its own copy.
    case IdSetup: page.Setup = TSetupRecord::Create(c.Id, std::vector<uint8_t>(c.Body.begin(), c.Body.end())); return true;
    case IdPls: page.Pls = c.MakeRecord(); return true;
    // Counts as placed even when the extension was too short or named an unknown view, so the
    // caller does not keep it a second time.
    case IdHeaderFooter: PlaceHeaderFooterExtension(c, sheet); return true;
    default: return false;
    }
}

} // namespace zv
