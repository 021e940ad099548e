/*
 * Holds the constructors, clones and larger accessors of small records that keep their body as
 * read. Most values are taken from the body on demand, while TNameCmtRecord reads both its strings
 * on construction. The copy constructors are private, so Clone is the way for outside code to
 * duplicate a record.
 */
#include "biff/KeptRecords.h"

#include "model/Biff8XFMap.h"
#include "model/BiffStrings.h"
#include "core/ZuraVezException.h"
#include "model/ExcelString.h"

namespace zv {

namespace {

// Future records start with a 12-byte frame header.
constexpr int32_t kFrtHeaderSize = 12;

} // namespace

// --- COLINFO --------------------------------------------------------------

TColInfoRecord::TColInfoRecord(std::vector<uint8_t> data, const TBiff8XFMap* xfMap)
    : TxBaseRecord(RecordId, std::move(data)), xfMap_(xfMap)
{
    // The last field, the options word, ends at byte 10, so after this test the getters stay
    // within the body.
    if (GetDataSize() < 10)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
}

TRecordPtr<TBaseRecord> TColInfoRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TColInfoRecord(*this)); }

// Translated on each call; the body itself keeps the file's index.
int32_t TColInfoRecord::GetXF() const
{
    const int32_t fileXF = GetWord(6);
    return xfMap_ ? xfMap_->GetCellXF(fileXF) : fileXF;
}

// --- INTERFACEHDR / INTERFACEEND --------------------------------------------

TInterfaceHdrRecord::TInterfaceHdrRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TxBaseRecord(RecordId, std::move(data), chain)
{
    // Fills in the default so that GetCodePage finds its word: B0 04 is 0x04B0, or 1200.
    if (Data.empty())
        Data = {0xB0, 0x04};  // 1200: UTF-16
}

TRecordPtr<TBaseRecord> TInterfaceHdrRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TInterfaceHdrRecord(*this));
}

TRecordPtr<TBaseRecord> TInterfaceEndRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TInterfaceEndRecord(*this));
}

TRecordPtr<TBaseRecord> TTableStyleRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TTableStyleRecord(*this)); }

// --- NAMECMT ---------------------------------------------------------------

TNameCmtRecord::TNameCmtRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TxBaseRecord(RecordId, std::move(data), chain)
{
    // Both lengths stand together at offsets 12 and 14, ahead of the strings, so they are passed
    // in to the reads below.
    int32_t nameLength = GetWord(kFrtHeaderSize);
    int32_t commentLength = GetWord(kFrtHeaderSize + 2);
    int64_t used = 0;
    ReadUnicodeString(false, Data, kFrtHeaderSize + 4, used, name_, nameLength, true);
    // The comment follows the name directly: if the name took 6 bytes, it starts at 16 + 6 = 22.
    // This has to be worked out before the second call is given the same used variable.
    size_t next = static_cast<size_t>(kFrtHeaderSize + 4 + used);
    ReadUnicodeString(false, Data, next, used, comment_, commentLength, true);
}

TRecordPtr<TBaseRecord> TNameCmtRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TNameCmtRecord(*this)); }

// --- CRTLAYOUT12A ----------------------------------------------------------

TRecordPtr<TBaseRecord> TCrtLayout12ARecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TCrtLayout12ARecord(*this));
}

} // namespace zv
