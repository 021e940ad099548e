// Hyperlink and data-validation record bodies: the first byte picks the
// reader (HLINK, HLINKTOOLTIP or DV), the rest is the body. A DV that reads
// is written back and read again, and checks the cells of a small sheet; a
// link gives its value.
#include "FuzzSupport.h"

#include "biff/DataValidationRecords.h"
#include "formulas/DvFormulas.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FunctionCache.h"
#include "model/HyperLinks.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/FormatSettings.h"
#include "workbook/XlsFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const zv::TByteSpan body(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: {
            auto link = zv::THLinkRecord::CreateFromBiff(0x01B8, body);
            link->GetHyperLink();
            break;
        }
        case 1:
            zv::TScreenTipRecord::CreateFromBiff(body);
            break;
        default: {
            zv::TFormulaReadContext context;
            context.Cache = std::make_shared<zv::TFunctionCache>();
            zv::TDataValidationList list;
            list.Add(zv::ReadDvRecord(body, context));
            zv::DataValidationInfo(list.GetItem(0), nullptr);
            for (const zv::TDvRecordBytes& record : zv::SaveDvRecords(list))
                if (record.Id == 0x01BE)
                    zv::ReadDvRecord(record.Body, context);
            zv::TXlsFile xls;
            xls.NewFile(1);
            xls.SetCellValue(1, 1, zv::TCellValue::FromNumber(3.5), -1);
            xls.SetCellValue(2, 2, zv::TCellValue::FromString(u"b"), -1);
            xls.SetCellValue(40, 30, zv::TCellValue::FromBoolean(true), -1);
            xls.Workbook().Sheets->GetSheet(0)->DataValidations->Add(zv::ReadDvRecord(body, context));
            xls.FindInvalidCellsInWorkbook(64);
            xls.CheckDataValidation(2, 2, zv::TCellValue::FromNumber(7), true);
            break;
        }
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
