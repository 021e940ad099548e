/*
 * Turns raw view records into their typed classes and puts them in the sheet's window, which the
 * first of them creates. A repeated record replaces the earlier one, except that selections are
 * handed to the window's selection object.
 */
#include "biff/WindowRecords.h"

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/Window.h"

namespace zv {

namespace {

TWindow& WindowOf(TSheet& sheet)
{
    if (!sheet.Window)
        sheet.Window = std::make_unique<TWindow>();
    return *sheet.Window;
}

} // namespace

// --- Placing -------------------------------------------------------------------------

void PlaceWindow2(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    TRecordPtr<TWindow2Record> window2 = TWindow2Record::Create(record->Id, std::move(record->Data));
    TWindow& window = WindowOf(sheet);
    // The window and its WINDOW2 must agree on whether the sheet is a chart, and the mark has to
    // be set while window2 still holds the record.
    window.IsChart = sheet.IsChart();
    window2->SetChartSheet(window.IsChart);
    window.Window2 = std::move(window2);
}

void PlaceScl(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    WindowOf(sheet).Scl = TSCLRecord::Create(record->Id, std::move(record->Data));
}

void PlacePlv(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    WindowOf(sheet).Plv = TPlvRecord::Create(record->Id, std::move(record->Data));
}

void PlacePane(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    WindowOf(sheet).Pane = TPaneRecord::Create(record->Id, std::move(record->Data));
}

void PlaceSelection(TSheet& sheet, TRecordPtr<TxBaseRecord> record)
{
    WindowOf(sheet).Selection.AddSelectionRecord(record->GetData());
}

} // namespace zv
