/*
 * Writes and reads strings made of a count, an option byte and characters, and builds code name
 * records on them. NewCodeNameRecord writes a 2-byte count and CodeNameText reads one, so the two
 * must change together.
 */
#include "model/RecordText.h"

#include <algorithm>

#include "model/ExcelString.h"

namespace zv {

void AppendBiff8String(std::vector<uint8_t>& body, std::u16string_view text, int32_t lengthSize)
{
    // One character above 0xFF widens them all: U+0061 U+0416 with a 2-byte count gives 02 00 01
    // 61 00 16 04.
    bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    body.push_back(static_cast<uint8_t>(text.size()));
    if (lengthSize == 2)
        body.push_back(static_cast<uint8_t>(text.size() >> 8));
    body.push_back(wide ? 1 : 0);
    for (char16_t c : text) {
        body.push_back(static_cast<uint8_t>(c));
        if (wide)
            body.push_back(static_cast<uint8_t>(c >> 8));
    }
}

std::u16string ReadBiff8String(std::span<const uint8_t> body, size_t offset, int32_t lengthSize)
{
    std::span<const uint8_t> pieces[] = {body};
    TContinuedReader reader(pieces, offset);
    return TExcelString::CreateFromRecord(lengthSize, reader, false).Text;
}

std::u16string CodeNameText(const TxBaseRecord* record)
{
    return record ? ReadBiff8String(record->GetData(), 0, 2) : std::u16string();
}

TRecordPtr<TCodeNameRecord> NewCodeNameRecord(std::u16string_view name)
{
    if (name.empty())
        return nullptr;
    std::vector<uint8_t> body;
    // Cut to what the 2-byte count can hold, so count and characters agree.
    AppendBiff8String(body, name.substr(0, std::min<size_t>(name.size(), 0xFFFF)), 2);
    TRecordPtr<TContinueRecord> none;
    return MakeRecord<TCodeNameRecord>(std::move(body), none);
}

} // namespace zv
