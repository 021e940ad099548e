/*
 * Routes hyperlink and data validation records to their sheet, and checks the records that
 * describe references to other workbooks. PlaceLinkRecord adds to the sheet's lists and depends on
 * file order for tooltips. CheckedReferenceRecord reads a record's joined body as a test and
 * normally hands the same record back; in recovery a SUPBOOK with unreadable sheet names is
 * replaced by a repaired one.
 */
#include "biff/LinkRecords.h"

#include "biff/DataValidationRecords.h"
#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/ExternalLinkRecords.h"
#include "model/HyperLinks.h"
#include "model/Sheet.h"

namespace zv {

using namespace biff;

bool PlaceLinkRecord(const TLinkRecord& record)
{
    TSheet* sheet = record.Sheet;
    // Both lists are required whatever the record is; without them the record is left to the
    // caller.
    if (!sheet || !sheet->HyperLinks || !sheet->DataValidations)
        return false;
    switch (record.Id) {
    case IdHLink:
        sheet->HyperLinks->Add(THLinkRecord::CreateFromBiff(record.Id, record.Body));
        return true;
    case IdHLinkTooltip: {
        THLinkList& links = *sheet->HyperLinks;
        // A tooltip names no link here but belongs to the one just added, so it must come directly
        // after its HLINK.
        if (record.LastRecordId != IdHLink || links.Count() == 0)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        links.GetItem(links.Count() - 1).SetScreenTip(TScreenTipRecord::CreateFromBiff(record.Body));
        return true;
    }
    case IdDval:
        sheet->DataValidations->LoadDval(record.Body);
        return true;
    case IdDv:
        // The formulas cannot be converted without a context, so the record is handed back
        // unplaced.
        if (!record.Formulas)
            return false;
        sheet->DataValidations->Add(ReadDvRecord(record.Body, *record.Formulas));
        return true;
    default:
        return false;
    }
}

namespace {

// The SUPBOOK with "INVALID" for the sheet names that do not read, each
// reported; nil when every name reads.
TRecordPtr<TxBaseRecord> RecoveredSupBook(TByteSpan body, const std::u16string& fileName)
{
    std::vector<uint8_t> repaired = SupBookWithReadableNames(body, [&](int32_t sheet, const std::u16string& error) {
        // Only the report depends on tracing; the name is replaced either way.
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidNameError>(
                GetXlsAdapterErrorText(XlsErr::InvalidFileName, {}), fileName, sheet, error));
    });
    if (repaired.empty())
        return nullptr;
    // Built from the joined body, so the new record stands for the old one together with its
    // CONTINUE records.
    return MakeRecord<TxBaseRecord>(IdSupBook, std::move(repaired));
}

} // namespace

TRecordPtr<TxBaseRecord> CheckedReferenceRecord(TRecordPtr<TxBaseRecord> record, bool afterSupBook,
                                                const std::u16string* recoveryFileName)
{
    // Joined first, because a string or table may run on into a CONTINUE record.
    std::vector<uint8_t> body;
    for (std::span<const uint8_t> piece : record->GetPieces())
        body.insert(body.end(), piece.begin(), piece.end());
    switch (record->Id) {
    case IdSupBook:
        // Without a recovery file name this step is skipped and unreadable names are left to
        // ReadSupBook.
        if (recoveryFileName)
            if (TRecordPtr<TxBaseRecord> recovered = RecoveredSupBook(body, *recoveryFileName))
                return recovered;
        ReadSupBook(body);
        break;
    case IdExternSheet: {
        TByteReader r(body);
        // Each entry takes 6 bytes, so a count of 3 needs 18 bytes after the count word. The
        // entries are skipped, not interpreted.
        r.Skip(r.CheckCount(r.ReadU16(), 6) * 6);
        break;
    }
    case IdExternName:
    case IdExternName2:
    case IdXct:
    case IdCrn:
        // These records belong to a preceding SUPBOOK and have no meaning without one.
        if (!afterSupBook)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        if (record->Id == IdXct)
            ReadXct(body);
        else if (record->Id == IdCrn)
            ReadCrn(body);
        else
            ReadExternName(body);
        break;
    default: break;
    }
    return record;
}

} // namespace zv
