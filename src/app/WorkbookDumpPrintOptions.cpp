/*
 * Writes one line with the print options of a sheet, decoded from the option bits and words of its
 * setup record. A sheet without that record gets no line. The sheet is chosen by number for both
 * the record and the name, so it need not be the active one.
 */
#include "app/WorkbookDumpPrintOptions.h"

#include "app/WorkbookDump.h"
#include "model/PageSetup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// SETUP option bits beside the orientation and the printer-data state.
constexpr int32_t OptBlackAndWhite = 0x0008;
constexpr int32_t OptDraft = 0x0010;
constexpr int32_t OptNotes = 0x0020;
constexpr int32_t OptNotesAtEnd = 0x0200;

const char* CommentsText(int32_t options)
{
    // The at-end bit counts only while notes are printed; alone it still gives "none".
    if ((options & OptNotes) == 0)
        return "none";
    return (options & OptNotesAtEnd) != 0 ? "atend" : "asdisplayed";
}

const char* ErrorsText(int32_t options)
{
    static const char* const names[] = {"displayed", "blank", "dash", "na"};
    // Bits 10 and 11 hold the choice, and the mask keeps the index within the four names: 0x0800
    // gives 2, "dash".
    return names[(options >> 10) & 3];
}

const char* Flag(int32_t options, int32_t bit) { return (options & bit) != 0 ? "1" : "0"; }

} // namespace

void DumpPrintOptions(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TSheet& model = *xls->Workbook().Sheets->GetSheet(sheet - 1);
    if (!model.PageSetup || !model.PageSetup->Setup)
        return;
    // Read off the record: the workbook's own getters fill in printer
    // defaults where the file has none.
    const zv::TSetupRecord& setup = *model.PageSetup->Setup;
    const int32_t options = setup.GetOptions();
    const bool valid = !setup.HasNoPrinterData();
    // Held in a variable because the last three fields are added in one of two ways below; both
    // must add three to keep the columns aligned.
    TDumpLine line(out, "printoptions", wb.GetSheetName(sheet));
    line << (valid ? "1" : "0") << ((options & zv::TSetupRecord::OptOverThenDown) != 0 ? "overthendown" : "downthenover")
         << Flag(options, OptBlackAndWhite) << Flag(options, OptDraft) << CommentsText(options) << ErrorsText(options);
    if (valid)
        line << setup.GetWord(32) << setup.GetWord(12) << setup.GetWord(14);
    else
        line << "" << "" << "";
}

} // namespace vf
