/*
 * Walks the workbook's external links by number and writes, for each, its names and then its
 * cached cells sheet by sheet. Every line carries the link number, which ties it to its link.
 */
#include "app/WorkbookDumpExternalLinks.h"

#include "app/WorkbookDump.h"
#include "core/CellValue.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// Whatever is not a string, boolean or error falls through to "n", an empty value included.
const char* KindLetter(const zv::TCellValue& value)
{
    if (value.IsString())
        return "s";
    if (value.IsBoolean())
        return "b";
    if (value.IsError())
        return "e";
    return "n";
}

} // namespace

void DumpExternalLinkContents(zv::TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    for (int32_t i = 1; i <= xls->GetLinkCount(); ++i) {
        const zv::TExternalLinkView link = xls->GetExternalLink(i);
        for (const std::u16string& name : link.Names)
            TDumpLine(out, "extname", u"") << i << name;
        for (int32_t sheet = 0; sheet < link.Cells.Count(); ++sheet) {
            // A sheet of the linked book may have no cached data, so gaps in the numbering are
            // skipped.
            const zv::TExternalSheetData* data = link.Cells.FindSheet(sheet);
            if (!data)
                continue;
            // The cache can cover more sheets than there are names; those cells get an empty sheet
            // name.
            const std::u16string sheetName =
                sheet < static_cast<int32_t>(link.SheetNames.size()) ? link.SheetNames[static_cast<size_t>(sheet)] : u"";
            for (const auto& [at, value] : data->Cells()) {
                // Cached positions count from 0, so row 0, column 0 is written as A1.
                const auto& [row, col] = at;
                TDumpLine(out, "extcell", u"") << i << sheetName << RangeText(row + 1, col + 1, row + 1, col + 1)
                                               << KindLetter(value) << value.ToStringInvariant().Value();
            }
        }
    }
}

} // namespace vf
