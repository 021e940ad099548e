#include "model/Window.h"

#include "core/ZuraVezException.h"
#include "core/ByteArray.h"

namespace zv {

TRecordPtr<TWindow1Record> TWindow1Record::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    if (data.size() != DataSize)
        RaiseInvalidFileError();
    return TRecordPtr<TWindow1Record>(new TWindow1Record(std::move(data)));
}

TRecordPtr<TWindow1Record> TWindow1Record::CreateDefault()
{
    std::vector<uint8_t> d(DataSize);
    SetUInt16At(d, 4, 20985);
    SetUInt16At(d, 6, 12615);
    SetUInt16At(d, 8, 0x0038);
    SetUInt16At(d, 14, 1);
    SetUInt16At(d, 16, 600);
    return TRecordPtr<TWindow1Record>(new TWindow1Record(std::move(d)));
}

TRecordPtr<TBaseRecord> TWindow1Record::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TWindow1Record(*this));
}

void TWindow1Record::SetActiveSheet(int32_t sheet)
{
    SetWord(10, static_cast<uint16_t>(sheet));
    SetWord(12, 0);
    SetWord(14, 1);
}

int32_t TWindow1Record::GetWidth() const
{
    int32_t w = GetWord(4);
    return w == 0 ? 1 : w;
}

int32_t TWindow1Record::GetHeight() const
{
    int32_t h = GetWord(6);
    return h == 0 ? 1 : h;
}

// --- TWindow ---------------------------------------------------------------

namespace {

TRecordPtr<TxBaseRecord> CopyRecord(const TxBaseRecord* record, TSheetInfo* info)
{
    return StaticRecordCast<TxBaseRecord>(TBaseRecord::CopyTo(record, info));
}

} // namespace

std::unique_ptr<TWindow> TWindow::CopyTo(TSheetInfo* info) const
{
    auto w = std::make_unique<TWindow>();
    w->Window2 = CopyRecord(Window2.get(), info);
    w->Scl = CopyRecord(Scl.get(), info);
    w->Plv = CopyRecord(Plv.get(), info);
    w->Pane = CopyRecord(Pane.get(), info);
    w->Selections.CopyFrom(&Selections, info);
    w->IsChart = IsChart;
    return w;
}

TRecordPtr<TxBaseRecord> TWindow::DefaultWindow2()
{
    std::vector<uint8_t> d(18);
    SetUInt16At(d, 0, 0x00B6);
    SetUInt16At(d, 6, 64);  // automatic gridline colour
    return MakeRecord<TxBaseRecord>(Window2Id, std::move(d));
}

void TWindow::EnsureRequiredRecords(int32_t sheetKind)
{
    IsChart = sheetKind == 1;
    if (!Window2)
        Window2 = DefaultWindow2();
}

int32_t TWindow::GetOptions() const
{
    if (!Window2 || Window2->GetDataSize() < 2)
        return 0;
    int32_t options = Window2->GetWord(0);
    // Charts always show zeros; only their selected flag is their own.
    return IsChart ? (options & OptSelected) | 0x0010 : options;
}

void TWindow::SetSelected(bool selected)
{
    if (!Window2)
        Window2 = DefaultWindow2();
    if (Window2->GetDataSize() < 2)
        return;
    int32_t options = Window2->GetWord(0);
    Window2->SetWord(0, static_cast<uint16_t>(selected ? options | OptSelected : options & ~OptSelected));
}

} // namespace zv
