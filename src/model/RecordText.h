#pragma once
// Texts inside the body of a single record: a BIFF8 string with its count
// (1 or 2 bytes), its option byte and its characters.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/BaseRecord.h"
#include "model/SheetRecords.h"

namespace zv {

// Appends the text: 8-bit characters unless one needs 16 bits. The caller
// keeps the text within what the count can hold.
void AppendBiff8String(std::vector<uint8_t>& body, std::u16string_view text, int32_t lengthSize);
// Reads the string at the offset of a body; running past it: XlsErr 14.
std::u16string ReadBiff8String(std::span<const uint8_t> body, size_t offset, int32_t lengthSize);

// CODENAME (0x01BA) of the workbook or of a sheet: its text (empty without
// the record) and a record holding a text (nil for an empty one).
std::u16string CodeNameText(const TxBaseRecord* record);
TRecordPtr<TCodeNameRecord> NewCodeNameRecord(std::u16string_view name);

} // namespace zv
