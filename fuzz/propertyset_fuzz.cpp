// The document property-set reader: a stream as "\005SummaryInformation" or
// "\005DocumentSummaryInformation" holds it, every section read and every
// value rendered as text and as a custom property.
#include "FuzzSupport.h"

#include "model/Ole2Properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int32_t section = 0; section < 3; ++section) {
        try {
            zv::TOle2Properties properties;
            properties.LoadFromBytes(zv::TByteSpan(data, size), section == 0, section);
            for (const auto& [id, values] : properties.Properties()) {
                properties.GetText(id);
                std::u16string text;
                zv::TCustomPropertyKind kind{};
                zv::OleValueToCustomProperty(values, text, kind);
            }
        } catch (const zvfuzz::ECoded&) {
        }
    }
    return 0;
}
