#include "biff/WindowRecords.h"

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/Window.h"

namespace zv {

namespace {

constexpr size_t SelectionRangeSize = 6;

TWindow& WindowOf(TSheet& sheet)
{
    if (!sheet.Window)
        sheet.Window = std::make_unique<TWindow>();
    return *sheet.Window;
}

} // namespace

// --- Selection -------------------------------------------------------------------

void TSheetSelection::AddSelectionRecord(TByteSpan body)
{
    TByteReader r(body, XlsErr::InvalidFile);
    const uint8_t pane = r.ReadU8();
    const uint16_t activeRow = r.ReadU16();
    const uint16_t activeCol = r.ReadU16();
    const uint16_t activeIndex = r.ReadU16();
    const uint16_t count = r.ReadU16();
    // The ranges must fit the body whatever the pane: the record is kept.
    r.CheckCount(count, SelectionRangeSize);
    if (pane >= PaneCount)
        return;
    std::optional<TPaneSelection>& slot = panes_[pane];
    if (!slot)
        slot.emplace();
    slot->ActiveRow = activeRow;
    slot->ActiveCol = activeCol;
    slot->ActiveRangeIndex = activeIndex;
    slot->Ranges.reserve(slot->Ranges.size() + count);
    for (uint16_t i = 0; i < count; ++i) {
        const int32_t top = r.ReadU16();
        const int32_t bottom = r.ReadU16();
        const int32_t left = r.ReadU8();
        const int32_t right = r.ReadU8();
        slot->Ranges.push_back(TXlsCellRange::Create(top + 1, left + 1, bottom + 1, right + 1));
    }
}

TSheetSelection TSheetSelection::FromRecords(const TMiscRecordList& records)
{
    TSheetSelection selection;
    for (int32_t i = 0; i < records.Count(); ++i) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(records.GetItem(i));
        if (record)
            selection.AddSelectionRecord(record->GetData());
    }
    return selection;
}

const TPaneSelection* TSheetSelection::GetPane(int32_t pane) const
{
    if (pane < 0 || pane >= PaneCount || !panes_[pane])
        return nullptr;
    return &*panes_[pane];
}

std::vector<TXlsCellRange> TSheetSelection::GetSelection(int32_t pane) const
{
    const TPaneSelection* p = GetPane(pane);
    return p ? p->Ranges : std::vector<TXlsCellRange>();
}

// --- Readers ------------------------------------------------------------------------

int32_t SclZoom(TByteSpan body)
{
    if (body.size() < 4)
        return 100;
    TByteReader r(body);
    const int64_t numerator = r.U16At(0);
    const int64_t denominator = r.U16At(2);
    if (denominator == 0)
        return 100;
    const int64_t scaled = numerator * 100;
    int64_t quotient = scaled / denominator;
    const int64_t twice = 2 * (scaled % denominator);
    if (twice > denominator || (twice == denominator && (quotient & 1)))
        ++quotient;
    return static_cast<int32_t>(quotient);
}

int32_t PaneActivePane(TByteSpan body)
{
    TByteReader r(body, XlsErr::InvalidFile);
    return r.U16At(8) & 3;
}

// --- Placing -------------------------------------------------------------------------

void PlaceWindow2(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    const int32_t size = record->GetDataSize();
    if (size != 18 && size != 10)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    TWindow& window = WindowOf(sheet);
    window.IsChart = sheet.IsChart();
    window.Window2 = std::move(record);
}

void PlaceScl(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    if (record->GetDataSize() < 4)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    WindowOf(sheet).Scl = std::move(record);
}

void PlacePlv(TSheet& sheet, TRecordPtr<TxBaseRecord> record) { WindowOf(sheet).Plv = std::move(record); }

void PlacePane(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    if (record->GetDataSize() < 10)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    WindowOf(sheet).Pane = std::move(record);
}

void PlaceSelection(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    TSheetSelection check;
    check.AddSelectionRecord(record->GetData());
    WindowOf(sheet).Selections.Add(std::move(record));
}

} // namespace zv
