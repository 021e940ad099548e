// Hyperlink and data-validation record bodies: the first byte picks the
// reader (HLINK, HLINKTOOLTIP or DV), the rest is the body. A DV that reads
// is written back and read again; a link gives its value.
#include "FuzzSupport.h"

#include "biff/DataValidationRecords.h"
#include "formulas/DvFormulas.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FunctionCache.h"
#include "model/HyperLinks.h"
#include "platform/FormatSettings.h"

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
            break;
        }
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
