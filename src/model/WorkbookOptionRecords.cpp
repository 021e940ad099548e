/*
 * Builds and edits the raw bodies of small workbook option records. Values are not held apart from
 * the bytes, except in the sync record, which decodes its row and column when constructed. The
 * factories lay out a body of the size the accessors expect, and the setters then patch words or
 * 32-bit fields at fixed offsets, so sizes and offsets must change together.
 */
#include "model/WorkbookOptionRecords.h"

#include <algorithm>

namespace zv {

namespace {

// Future records start with a 12-byte frame header that repeats the id.
std::vector<uint8_t> FrtBody(int32_t id, size_t size)
{
    // The id goes in low byte first, so 0x1234 is stored as 34 12. The size must be at least 2;
    // bytes past the id stay zero.
    std::vector<uint8_t> body(size, 0);
    body[0] = static_cast<uint8_t>(id);
    body[1] = static_cast<uint8_t>(id >> 8);
    return body;
}

constexpr int32_t MaxThreadCount = 1024;

} // namespace

TRecordPtr<TObProjRecord> TObProjRecord::CreateDefault()
{
    return MakeRecord<TObProjRecord>(RecordId, std::vector<uint8_t>());
}

// --- BOOKBOOL ---------------------------------------------------------------------------

TRecordPtr<TBookBoolRecord> TBookBoolRecord::CreateDefault()
{
    return MakeRecord<TBookBoolRecord>(RecordId, std::vector<uint8_t>(2, 0));
}

// The sense is inverted: true clears the mask bits and false sets them, so an all-zero word means
// every option set through here is on.
void TBookBoolRecord::SetOption(uint16_t mask, bool value)
{
    if (Data.size() < 2)
        Data.resize(2, 0);
    const uint16_t word = static_cast<uint16_t>(Word(0));
    SetWord(0, value ? (word & ~mask) : (word | mask));
}

void TBookBoolRecord::SetUpdateLinks(int32_t value)
{
    // Values outside 0..2 leave the record untouched.
    if (value < 0 || value > 2)
        return;
    if (Data.size() < 2)
        Data.resize(2, 0);
    // Only bits 5 and 6 are replaced; value 2 becomes 0x40 and the other options survive.
    SetWord(0, static_cast<uint16_t>((Word(0) & ~0x0060u) | (static_cast<uint32_t>(value) << 5)));
}

// --- MTRSETTINGS ------------------------------------------------------------------------

TMTRSettingsRecord::TMTRSettingsRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TMiscRecord(id, std::move(data), chain)
{
    // A stored thread count of zero is raised to 1, so a user-set count never reads back as 0,
    // which means single-threaded.
    if (Data.size() >= 24 && Cardinal(20) == 0)
        Data[20] = 1;
}

TMTRSettingsRecord::TMTRSettingsRecord(std::vector<uint8_t> data) : TMiscRecord(RecordId, std::move(data)) {}

TRecordPtr<TMTRSettingsRecord> TMTRSettingsRecord::CreateDefault()
{
    TRecordPtr<TMTRSettingsRecord> r(new TMTRSettingsRecord(FrtBody(RecordId, 24)));
    r->SetCalcThreadCount(-1);
    return r;
}

int32_t TMTRSettingsRecord::GetCalcThreadCount() const
{
    if (Cardinal(12) != 1)
        return 0;
    // Threading is on but no count was chosen by the user: automatic.
    if (Cardinal(16) != 1)
        return -1;
    return static_cast<int32_t>(Word(20));
}

void TMTRSettingsRecord::SetCalcThreadCount(int32_t count)
{
    // The three fields for some inputs: 0 gives 0, 0, 1; -1 gives 1, 0, 1; 8 gives 1, 1, 8; 5000
    // gives 1, 1, 1024. The upper limit also keeps the count within the 16 bits the getter reads.
    const bool enabled = count != 0;
    const bool userSet = count != 0 && count != -1;
    PutCardinal(12, enabled ? 1 : 0);
    PutCardinal(16, userSet ? 1 : 0);
    PutCardinal(20, userSet ? static_cast<uint32_t>(std::clamp(count, 1, MaxThreadCount)) : 1);
}

// --- One-flag future records ------------------------------------------------------

TRecordPtr<TForceFullCalculationRecord> TForceFullCalculationRecord::CreateDefault()
{
    return MakeRecord<TForceFullCalculationRecord>(RecordId, FrtBody(RecordId, 16));
}

TRecordPtr<TCompressPicturesRecord> TCompressPicturesRecord::CreateDefault()
{
    auto r = MakeRecord<TCompressPicturesRecord>(RecordId, FrtBody(RecordId, 16));
    r->SetValue(true);
    return r;
}

TRecordPtr<TCompat12Record> TCompat12Record::CreateDefault()
{
    // The flag stays zero, which reads as compatibility checking on.
    return MakeRecord<TCompat12Record>(RecordId, FrtBody(RecordId, 16));
}

// --- RECALCID -----------------------------------------------------------------------------

TRecordPtr<TRecalcIdRecord> TRecalcIdRecord::CreateWithId(uint32_t calcId)
{
    auto r = MakeRecord<TRecalcIdRecord>(RecordId, std::vector<uint8_t>());
    r->SetCalcId(calcId);
    return r;
}

void TRecalcIdRecord::SetCalcId(uint32_t calcId)
{
    // A short body is grown and gets its leading id word; a longer one keeps everything but the
    // calc id.
    if (Data.size() < 8) {
        Data.resize(8, 0);
        SetWord(0, RecordId);
    }
    PutCardinal(4, calcId);
}

// --- SYNC ------------------------------------------------------------------------------------

TSyncRecord::TSyncRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TMiscRecord(id, std::move(data), chain)
{
    SyncRow = static_cast<int32_t>(Word(0));
    SyncCol = static_cast<int32_t>(Word(2));
}

TRecordPtr<TSyncRecord> TSyncRecord::Create(int32_t row, int32_t col)
{
    // Only the low 16 bits of each index are kept, low byte first: row 258 becomes 02 01.
    std::vector<uint8_t> body = {static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col),
                                 static_cast<uint8_t>(col >> 8)};
    // The constructor takes the chain by non-const reference, so an empty named one is needed.
    TRecordPtr<TContinueRecord> none;
    return MakeRecord<TSyncRecord>(RecordId, std::move(body), none);
}

} // namespace zv
