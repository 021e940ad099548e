// The print settings of the active sheet: header and footer, margins, the
// SETUP record's printer fields, the print flags and the page breaks.
#include "workbook/XlsFile.h"

#include "core/ZuraVezException.h"
#include "model/Sheet.h"

namespace zv {

namespace {

TPageSetup& PageOf(TSheet& sheet)
{
    if (!sheet.PageSetup)
        sheet.PageSetup = std::make_unique<TPageSetup>();
    return *sheet.PageSetup;
}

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

const TPageBreak& BreakAt(const TPageBreakList& list, int32_t index)
{
    if (index < 1 || index > list.Count())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"PageBreak", 1, list.Count()});
    return list[index - 1];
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
THeaderFooterSections TXlsFile::SplitHeaderFooter(std::u16string_view text) { return zv::SplitHeaderFooter(text); }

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
std::vector<uint8_t> TXlsFile::GetPrinterDriverSettings() const { return PageOf(ActiveSheet()).GetPrinterDriverSettings(); }
void TXlsFile::SetPrinterDriverSettings(const std::vector<uint8_t>& bytes) { PageOf(ActiveSheet()).SetPrinterDriverSettings(bytes); }

} // namespace zv
