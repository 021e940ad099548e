// The Open XML conditional-format reader over a bare worksheet stream: every
// conditionalFormatting element and the worksheet's extLst go through it,
// extension rules merged into main ones; then every format is turned into
// its public form. The validation extension goes through its reader too.
#include "FuzzSupport.h"

#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxConditionalFormats.h"
#include "openxml/XlsxDataValidations.h"
#include "openxml/XlsxRecordLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    try {
        std::unique_ptr<zv::TOpenXmlReader> reader = zv::TOpenXmlReader::CreateFromXmlStream(source, false);
        zv::TWorkbook workbook(nullptr, nullptr);
        workbook.AddEmptySheets(1);
        zv::TSheet& sheet = *workbook.Sheets->GetSheet(0);
        zv::TXlsxRecordLoader loader(*reader, {});
        zv::TXlsxConditionalFormatReader cf(*reader, workbook, [&] { return loader.ReadDxf(); });
        bool more = reader->NextTag();
        while (more && !reader->Eof()) {
            if (reader->IsEndTag()) {
                more = reader->NextTag();
                continue;
            }
            const std::u16string_view name = reader->GetLocalName();
            if (name == u"conditionalFormatting")
                cf.ReadConditionalFormatting(sheet, false);
            else if (name == u"extLst")
                cf.ReadSheetExtLst(sheet, [&] {
                    if (reader->GetAttribute(u"uri") == zv::DvExtensionUri)
                        zv::ReadXlsxDvExtension(*reader, sheet, zv::DvParseContextFor(workbook, sheet));
                    else
                        reader->SkipElement();
                });
            else
                more = reader->NextTag();
        }
        if (sheet.ConditionalFormats)
            for (int32_t i = 0; i < sheet.ConditionalFormats->Count(); ++i)
                sheet.ConditionalFormats->GetItem(i).ToConditionalFormat(&workbook.Globals->DXFs).Validate();
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
