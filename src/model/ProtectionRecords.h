#pragma once
// Bodies of the workbook's protection and option records that the model
// builds from values: FILESHARING (write reservation) and BOOKEXT.
#include <cstdint>
#include <span>
#include <string_view>

#include "core/Protection.h"
#include "model/BaseRecord.h"

namespace zv {

inline constexpr int32_t FileSharingRecordId = 0x005B;
inline constexpr int32_t WriteProtRecordId = 0x0086;
inline constexpr int32_t BookExtRecordId = 0x0863;

// The read-only word, the 16-bit reservation verifier and the user name.
TRecordPtr<TxBaseRecord> CreateFileSharingRecord(bool readOnlyRecommended, uint16_t verifier,
                                                 std::u16string_view userName);
// The reservationPassword of an Open XML file: its value for up to four
// hexadecimal digits, 0 for an empty or longer text (a text that is no
// hexadecimal number: XlsErr 4).
uint16_t ReservationHashFromText(std::u16string_view text);

// The 22-byte record a new workbook has, with the options.
TRecordPtr<TxBaseRecord> CreateBookExtRecord(const TBookExtOptions& options);
// Bits a body lacks read as false (the defaults without a body).
TBookExtOptions ReadBookExt(const TxBaseRecord* record);
// Bits the body has no byte for are not stored; other bits are kept.
void WriteBookExt(TxBaseRecord& record, const TBookExtOptions& options);

} // namespace zv
