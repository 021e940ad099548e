// The print settings of the active sheet: header and footer, margins, the
// SETUP record's printer fields, the print flags, the page breaks and the
// rows and columns kept together.
#include "workbook/XlsFile.h"

#include <limits>

#include <algorithm>

#include "core/ZuraVezException.h"
#include "core/SheetLimits.h"
#include "model/Sheet.h"

namespace zv {

namespace {

// Reads and changes the active sheet's print settings, which lie in two parts built on demand: a
// page setup, holding header, footer, centring, margins and the setup record, and the sheet
// globals, holding print flags and page breaks. Public methods fetch the active sheet, reach the
// part they need through these small helpers and leave most of the work to it. A getter may
// therefore add a default part to a sheet that had none. Keep-together levels are kept elsewhere,
// in the row records and the column info, and asking for them creates nothing.
TPageSetup& PageOf(TSheet& sheet)
{
    if (!sheet.PageSetup)
        sheet.PageSetup = std::make_unique<TPageSetup>();
    return *sheet.PageSetup;
}

// Goes through PageOf first, so one call can create both the page setup and its default setup
// record. Callers can use the result without a null test.
TSetupRecord& SetupOf(TSheet& sheet)
{
    TPageSetup& page = PageOf(sheet);
    if (!page.Setup)
        page.Setup = TSetupRecord::CreateDefault();
    return *page.Setup;
}

TSheetGlobals& OptionsOf(TSheet& sheet)
{
    if (!sheet.SheetGlobals)
        sheet.SheetGlobals = std::make_unique<TSheetGlobals>();
    return *sheet.SheetGlobals;
}

// Turns the interface's 1-based index into the list's 0-based one. With three breaks, index 3
// reads entry 2, while 0 and 4 raise; an empty list rejects every index.
const TPageBreak& BreakAt(const TPageBreakList& list, int32_t index)
{
    if (index < 1 || index > list.Count())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"PageBreak", 1, list.Count()});
    return list[index - 1];
}

// Unlike OptionsOf, this leaves a sheet without globals as it is: no globals means no breaks, so a
// mere question adds nothing to the sheet.
bool HasBreak(const TSheet& sheet, bool horizontal, int32_t key)
{
    if (!sheet.SheetGlobals)
        return false;
    return (horizontal ? sheet.SheetGlobals->HPageBreaks : sheet.SheetGlobals->VPageBreaks).HasBreak(key);
}

// The row is 0-based here, so callers holding a 1-based row subtract one first. Null covers a
// sheet without cells, a row without a list and a list without a row record.
TRowRecord* RowRecordAt(const TSheet& sheet, int32_t row)
{
    const TCellAndRowRecordList* list = sheet.Cells ? sheet.Cells->GetRowList(row) : nullptr;
    return list ? list->GetRowRecord() : nullptr;
}

} // namespace

int32_t TXlsFile::GetHPageBreakCount() const { return OptionsOf(ActiveSheet()).HPageBreaks.Count(); }
int32_t TXlsFile::GetVPageBreakCount() const { return OptionsOf(ActiveSheet()).VPageBreaks.Count(); }
TPageBreak TXlsFile::GetHPageBreak(int32_t index) const { return BreakAt(OptionsOf(ActiveSheet()).HPageBreaks, index); }
TPageBreak TXlsFile::GetVPageBreak(int32_t index) const { return BreakAt(OptionsOf(ActiveSheet()).VPageBreaks, index); }

std::u16string TXlsFile::GetPageHeader() const { return PageOf(ActiveSheet()).HeaderFooter.DefaultHeader; }
void TXlsFile::SetPageHeader(const std::u16string& text) { PageOf(ActiveSheet()).HeaderFooter.SetDefaultHeader(text); }
std::u16string TXlsFile::GetPageFooter() const { return PageOf(ActiveSheet()).HeaderFooter.DefaultFooter; }
void TXlsFile::SetPageFooter(const std::u16string& text) { PageOf(ActiveSheet()).HeaderFooter.SetDefaultFooter(text); }
THeaderAndFooter TXlsFile::GetPageHeaderAndFooter() const { return PageOf(ActiveSheet()).HeaderFooter; }
void TXlsFile::SetPageHeaderAndFooter(const THeaderAndFooter& value) { PageOf(ActiveSheet()).HeaderFooter = value; }
// The zv:: prefix is needed: an unqualified name would find this member itself, and the call would
// never reach the free function.
THeaderFooterSections TXlsFile::SplitHeaderFooter(std::u16string_view text) { return zv::SplitHeaderFooter(text); }

// Gridlines and headings are flags of the sheet globals, while the centring flags below belong to
// the page setup.
bool TXlsFile::GetPrintGridLines() const { return OptionsOf(ActiveSheet()).PrintGridLines; }
void TXlsFile::SetPrintGridLines(bool value) { OptionsOf(ActiveSheet()).PrintGridLines = value; }
bool TXlsFile::GetPrintHeadings() const { return OptionsOf(ActiveSheet()).PrintHeaders; }
void TXlsFile::SetPrintHeadings(bool value) { OptionsOf(ActiveSheet()).PrintHeaders = value; }
bool TXlsFile::GetPrintHCentered() const { return PageOf(ActiveSheet()).HCenter; }
void TXlsFile::SetPrintHCentered(bool value) { PageOf(ActiveSheet()).HCenter = value; }
bool TXlsFile::GetPrintVCentered() const { return PageOf(ActiveSheet()).VCenter; }
void TXlsFile::SetPrintVCentered(bool value) { PageOf(ActiveSheet()).VCenter = value; }
bool TXlsFile::GetPrintFitToPage() const { return OptionsOf(ActiveSheet()).WsBool.FitToPage; }
void TXlsFile::SetPrintFitToPage(bool value) { OptionsOf(ActiveSheet()).WsBool.FitToPage = value; }

int32_t TXlsFile::GetPrintCopies() const { return SetupOf(ActiveSheet()).GetPrintCopies(); }
void TXlsFile::SetPrintCopies(int64_t copies) { SetupOf(ActiveSheet()).SetPrintCopies(copies); }
int32_t TXlsFile::GetPrintXResolution() const { return SetupOf(ActiveSheet()).GetPrintXResolution(); }
void TXlsFile::SetPrintXResolution(int64_t dpi) { SetupOf(ActiveSheet()).SetPrintXResolution(dpi); }
int32_t TXlsFile::GetPrintYResolution() const { return SetupOf(ActiveSheet()).GetPrintYResolution(); }
void TXlsFile::SetPrintYResolution(int64_t dpi) { SetupOf(ActiveSheet()).SetPrintYResolution(dpi); }

int32_t TXlsFile::GetPrintOptions() const
{
    TSheet& sheet = ActiveSheet();
    return SetupOf(sheet).GetPrintOptions(!sheet.IsChart());
}

void TXlsFile::SetPrintOptions(int64_t options)
{
    TSetupRecord& setup = SetupOf(ActiveSheet());
    // The test runs on the 64-bit value before it is narrowed, so 65536 raises instead of wrapping
    // to some other set of options. On failure the options already stored stay unchanged.
    if (options < 0 || options > 65535)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {options, u"PrintOptions", 0, 65535});
    setup.SetOptions(static_cast<int32_t>(options));
}

bool TXlsFile::GetPrintLandscape() const
{
    TSheet& sheet = ActiveSheet();
    return SetupOf(sheet).GetLandscape(sheet.IsChart());
}

void TXlsFile::SetPrintLandscape(bool landscape) { SetupOf(ActiveSheet()).SetLandscape(landscape); }

int32_t TXlsFile::GetPrintScale() const
{
    const int32_t scale = SetupOf(ActiveSheet()).GetPrintScale();
    // A stored scale below 1 is read as 100 percent; the record itself is not corrected, so a
    // stored 0 stays 0.
    return scale < 1 ? 100 : scale;
}

void TXlsFile::SetPrintScale(int64_t scale) { SetupOf(ActiveSheet()).SetPrintScale(scale); }
std::optional<int32_t> TXlsFile::GetPageStart() const { return SetupOf(ActiveSheet()).GetPageStart(); }
void TXlsFile::SetPageStart(std::optional<int64_t> start) { SetupOf(ActiveSheet()).SetPageStart(start); }
int32_t TXlsFile::GetPrintPagesWide() const { return SetupOf(ActiveSheet()).GetPagesWide(); }
void TXlsFile::SetPrintPagesWide(int64_t pages) { SetupOf(ActiveSheet()).SetPagesWide(pages); }
int32_t TXlsFile::GetPrintPagesTall() const { return SetupOf(ActiveSheet()).GetPagesTall(); }
void TXlsFile::SetPrintPagesTall(int64_t pages) { SetupOf(ActiveSheet()).SetPagesTall(pages); }
int32_t TXlsFile::GetPaperSize() const { return SetupOf(ActiveSheet()).GetPaperSize(); }
void TXlsFile::SetPaperSize(int32_t size) { SetupOf(ActiveSheet()).SetPaperSize(size); }
TPaperDimensions TXlsFile::GetPaperDimensions() const { return PageOf(ActiveSheet()).GetPaperDimensions(); }
TPrintMargins TXlsFile::GetPrintMargins() const { return PageOf(ActiveSheet()).GetPrintMargins(); }
void TXlsFile::SetPrintMargins(const TPrintMargins& margins) { PageOf(ActiveSheet()).SetPrintMargins(margins); }
TPrinterDriverSettings TXlsFile::GetPrinterDriverSettings() const
{
    return PageOf(ActiveSheet()).GetPrinterDriverSettings();
}
void TXlsFile::SetPrinterDriverSettings(const TPrinterDriverSettings& settings)
{
    PageOf(ActiveSheet()).SetPrinterDriverSettings(settings);
}

// --- Page breaks and keep-together levels -------------------------------------

bool TXlsFile::HasHPageBreak(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    // The key is the row as the caller gave it, without subtracting one, because InsertHPageBreak
    // stores it that way. Both must use the same base or breaks would not be found.
    return HasBreak(sheet, true, row);
}

bool TXlsFile::HasVPageBreak(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return HasBreak(sheet, false, col);
}

void TXlsFile::InsertHPageBreak(int32_t row, bool flag)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    // The break is keyed by its row and runs across the columns, from 0 to the last one; a
    // vertical break swaps the roles and runs over the rows.
    OptionsOf(sheet).HPageBreaks.AddBreak(TPageBreak{row, 0, MaxColumn(), flag});
}

void TXlsFile::InsertVPageBreak(int32_t col, bool flag)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    OptionsOf(sheet).VPageBreaks.AddBreak(TPageBreak{col, 0, MaxRow(), flag});
}

void TXlsFile::DeleteHPageBreak(int32_t row)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    OptionsOf(sheet).HPageBreaks.DeleteBreak(row);
}

void TXlsFile::DeleteVPageBreak(int32_t col)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(col);
    OptionsOf(sheet).VPageBreaks.DeleteBreak(col);
}

void TXlsFile::ClearPageBreaks()
{
    TSheetGlobals& options = OptionsOf(ActiveSheet());
    options.HPageBreaks.Clear();
    options.VPageBreaks.Clear();
}

void TXlsFile::AutoPageBreaks(int32_t percentOfUsedSheet, int32_t pageScale)
{
    ActiveSheet();
    // Both ranges are tested before the missing render engine is reported, so a page scale of 49
    // gives a range error. Valid arguments still end in an exception.
    CheckRange(percentOfUsedSheet, 0, 100, TParameterKind::PercentOfUsedSheet);
    CheckRange(pageScale, 50, 100, TParameterKind::PageScale);
    RaiseNoRenderEngine();
}

// Levels are merged unless replace is set: a row at level 2 given level 1 stays at 2, but drops to
// 1 with replace. A last row before the first changes nothing.
void TXlsFile::KeepRowsTogether(int32_t firstRow, int32_t lastRow, int32_t level, bool replace)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(firstRow);
    CheckRow(lastRow);
    CheckRange(level, 0, std::numeric_limits<int32_t>::max(), TParameterKind::Level);
    // The 1-based inclusive range becomes 0-based with an exclusive end: rows 3 to 5 visit 2, 3
    // and 4.
    for (int32_t row = firstRow - 1; row < lastRow; ++row) {
        TRowRecord* record = RowRecordAt(sheet, row);
        const int32_t old = record ? record->GetKeepTogether() : 0;
        const int32_t wanted = replace ? level : std::max(old, level);
        // Skipping unchanged rows also keeps level 0 from creating records for rows that have
        // none, since a missing record already counts as 0.
        if (wanted == old)
            continue;
        if (!record) {
            sheet.Cells->EnsureRowRecord(row);
            // The earlier lookup gave null, so the record must be looked up again once it has been
            // created.
            record = RowRecordAt(sheet, row);
        }
        record->SetKeepTogether(wanted);
    }
}

void TXlsFile::KeepColsTogether(int32_t firstCol, int32_t lastCol, int32_t level, bool replace)
{
    TSheet& sheet = ActiveSheet();
    CheckCol(firstCol);
    CheckCol(lastCol);
    CheckRange(level, 0, std::numeric_limits<int32_t>::max(), TParameterKind::Level);
    // Here both ends are inclusive after the shift, unlike the row loop: columns 2 to 4 are passed
    // as 1 and 3. Merging or replacing levels is left to the column info.
    if (sheet.ColInfo && firstCol <= lastCol)
        sheet.ColInfo->KeepColsTogether(firstCol - 1, lastCol - 1, level, replace);
}

int32_t TXlsFile::GetKeepRowsTogether(int32_t row) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    const TRowRecord* record = RowRecordAt(sheet, row - 1);
    return record ? record->GetKeepTogether() : 0;
}

int32_t TXlsFile::GetKeepColsTogether(int32_t col) const
{
    const TSheet& sheet = ActiveSheet();
    CheckCol(col);
    return sheet.ColInfo ? sheet.ColInfo->GetKeepTogetherLevel(col - 1) : 0;
}

bool TXlsFile::HasKeepRowsTogether() const
{
    const TSheet& sheet = ActiveSheet();
    // The scan stops at the first row with a level above 0. A sheet without cells ends the loop
    // before its first step.
    for (int32_t row = 0; sheet.Cells && row < sheet.Cells->Count(); ++row)
        if (const TRowRecord* record = RowRecordAt(sheet, row); record && record->GetKeepTogether() > 0)
            return true;
    return false;
}

bool TXlsFile::HasKeepColsTogether() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.ColInfo && sheet.ColInfo->HasKeepTogether();
}

} // namespace zv
