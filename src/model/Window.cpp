/*
 * Builds, reads and edits the binary records that describe how a workbook window and each sheet
 * are shown. Factories check or fill a byte buffer and hand it to a private constructor; getters
 * and setters then work on words at fixed offsets in it. Rows, columns and splits are also held as
 * full integers, since they can exceed a 16-bit word, so both forms must be written together.
 * TWindow groups one sheet's records and passes its chart flag to WINDOW2, which masks its options
 * by it. All WINDOW2 records share one stamp that moves when a record becomes selected.
 */
#include "model/Window.h"

#include "core/ZuraVezException.h"
#include "core/ByteArray.h"

#include <algorithm>
#include <atomic>

namespace zv {

TRecordPtr<TWindow1Record> TWindow1Record::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    if (data.size() != DataSize)
        RaiseInvalidFileError();
    return TRecordPtr<TWindow1Record>(new TWindow1Record(std::move(data)));
}

TRecordPtr<TWindow1Record> TWindow1Record::CreateDefault()
{
    // Bytes not set below stay zero: position, active sheet and first tab.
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

// Resets the first tab and the selected count too, so a caller wanting other values must set the
// first tab afterwards.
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

// --- WINDOW2, SCL, PLV, PANE -------------------------------------------------

int32_t ClampStoredZoom(int32_t zoom)
{
    // Tested before the clamp, which would turn 0 into 10. So -3 gives 0, 5 gives 10 and 500 gives
    // 400.
    if (zoom <= 0)
        return 0;
    return std::clamp(zoom, 10, 400);
}

namespace {

// A 16-bit word of a view record holds what fits; the whole value is kept
// beside it.
uint16_t StoredWord(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// The bit deselecting a sheet clears.
constexpr int32_t kWindow2SelectionBits = TWindow::OptSelected;

// One count for all threads. Relaxed order keeps the count itself exact but publishes no other
// data written beside it.
std::atomic<uint64_t> window2SelectionStamp{0};

void NoteWindow2Selection() { window2SelectionStamp.fetch_add(1, std::memory_order_relaxed); }

// A depth, not a flag, so that an inner guard ending leaves an outer one in force. Being per
// thread, it must be lowered on the thread that raised it.
thread_local int32_t quietWindow2Copies = 0;

} // namespace

TQuietWindowCopies::TQuietWindowCopies() { ++quietWindow2Copies; }

TQuietWindowCopies::~TQuietWindowCopies() { --quietWindow2Copies; }

// The base is built first and takes the bytes, so the whole row and column are read back through
// GetWord and not from the moved vector.
TWindow2Record::TWindow2Record(std::vector<uint8_t> data)
    : TxBaseRecord(RecordId, std::move(data)), topRow_(GetWord(2)), leftCol_(GetWord(4))
{
    if (GetWord(0) & kWindow2SelectionBits)
        NoteWindow2Selection();
}

uint64_t TWindow2Record::SelectionStamp() { return window2SelectionStamp.load(std::memory_order_relaxed); }

void TWindow2Record::SetOptions(int32_t options)
{
    // Only a bit going from clear to set moves the stamp: 0x00B6 to 0x02B6 does, setting 0x02B6
    // again or clearing it does not. The old word must be read before SetWord replaces it.
    if (options & ~GetWord(0) & kWindow2SelectionBits)
        NoteWindow2Selection();
    SetWord(0, static_cast<uint16_t>(options));
}

void TWindow2Record::SetTopRow(int32_t row)
{
    // Row 70000 is kept as 70000 here while the word holds 65535; -5 gives 0 in both.
    topRow_ = std::max(row, 0);
    SetWord(2, StoredWord(row));
}

void TWindow2Record::SetLeftCol(int32_t col)
{
    leftCol_ = std::max(col, 0);
    SetWord(4, StoredWord(col));
}

TRecordPtr<TWindow2Record> TWindow2Record::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    if (data.size() != LongSize && data.size() != ShortSize)
        RaiseInvalidFileError();
    return TRecordPtr<TWindow2Record>(new TWindow2Record(std::move(data)));
}

TRecordPtr<TWindow2Record> TWindow2Record::CreateDefault(bool shortForm)
{
    std::vector<uint8_t> d(shortForm ? ShortSize : LongSize);
    // The default options lack the selected bit, so creating a default record leaves the stamp
    // alone.
    SetUInt16At(d, 0, DefaultOptions);
    SetUInt16At(d, 6, AutomaticGridColor);
    return TRecordPtr<TWindow2Record>(new TWindow2Record(std::move(d)));
}

TRecordPtr<TBaseRecord> TWindow2Record::Clone() const
{
    // The copy constructor does not pass through the constructor that notes a selection, so a
    // selected copy is noted here.
    if (quietWindow2Copies == 0 && (GetWord(0) & kWindow2SelectionBits))
        NoteWindow2Selection();
    return TRecordPtr<TBaseRecord>(new TWindow2Record(*this));
}

// On a chart sheet a stored 0x02B6 reads as 0x0210: selected, with zeros shown.
int32_t TWindow2Record::GetOptions() const
{
    const int32_t options = GetWord(0);
    // Charts always show zeros; only their selected flag is their own.
    return isChart_ ? (options & TWindow::OptSelected) | TWindow::OptShowZeros : options;
}

void TWindow2Record::SetOption(int32_t bit, bool on)
{
    // Starts from the stored word, not GetOptions: on a chart sheet the masked value would wipe
    // the other stored bits.
    const int32_t options = GetWord(0);
    SetOptions(on ? options | bit : options & ~bit);
}

void TWindow2Record::SetSheetOptions(int32_t options)
{
    // With 0x02BE stored, passing 0x0001 gives 0x0209: frozen (0x0008) and selected (0x0200) lie
    // outside the mask and survive.
    SetOptions((GetWord(0) & ~UserOptionsMask) | (options & UserOptionsMask));
}

int32_t TWindow2Record::GetGridLinesColorIndex() const
{
    // The stored bit: a chart sheet's options in force never hold it.
    return (GetWord(0) & 0x0020) != 0 ? AutomaticGridColor : GetWord(6) & 0x7FFF;
}

TExcelColor TWindow2Record::GetGridLinesColor() const { return TExcelColor::FromBiffIndex(GetGridLinesColorIndex()); }

void TWindow2Record::SetGridLinesColorIndex(int32_t index)
{
    SetWord(6, static_cast<uint16_t>(index));
    // While this bit is set the getter answers 64 and ignores the word just stored.
    SetOption(0x0020, false);
}

void TWindow2Record::SetPageBreakZoom(int32_t zoom)
{
    // The short form ends at byte 10, just where this word would begin.
    if (HasZooms())
        SetWord(10, static_cast<uint16_t>(ClampStoredZoom(zoom)));
}

void TWindow2Record::SetNormalZoom(int32_t zoom)
{
    if (HasZooms())
        SetWord(12, static_cast<uint16_t>(ClampStoredZoom(zoom)));
}

TRecordPtr<TSCLRecord> TSCLRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    if (data.size() < 4)
        RaiseInvalidFileError();
    return TRecordPtr<TSCLRecord>(new TSCLRecord(std::move(data)));
}

TRecordPtr<TSCLRecord> TSCLRecord::CreateDefault() { return Create(RecordId, {100, 0, 100, 0}); }

TRecordPtr<TBaseRecord> TSCLRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TSCLRecord(*this)); }

int32_t TSCLRecord::GetZoom() const
{
    const int64_t denominator = GetDenominator();
    if (denominator == 0)
        return 100;
    const int64_t scaled = int64_t{GetNumerator()} * 100;
    int64_t quotient = scaled / denominator;
    // Halves go to the even neighbour.
    const int64_t twice = 2 * (scaled % denominator);
    // 1/8 gives 12 remainder 4, an exact half, and stays at the even 12; 3/8 gives 37 remainder 4
    // and goes up to 38.
    if (twice > denominator || (twice == denominator && (quotient & 1)))
        ++quotient;
    return static_cast<int32_t>(quotient);
}

void TSCLRecord::SetZoom(int32_t zoom)
{
    // Unlike ClampStoredZoom, 0 becomes 10 here: this record has no value for a default zoom.
    SetWord(0, static_cast<uint16_t>(std::clamp(zoom, 10, 400)));
    SetWord(2, 100);
}

namespace {

// The zoom is a word and needs a body of 14 bytes, the flags a single byte and need 15; a 14-byte
// body therefore has a zoom but no flags.
constexpr int32_t PlvZoomAt = 12;
constexpr int32_t PlvFlagsAt = 14;

} // namespace

TRecordPtr<TPlvRecord> TPlvRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    // Any length is accepted, which is why each accessor checks the size itself.
    return TRecordPtr<TPlvRecord>(new TPlvRecord(std::move(data)));
}

TRecordPtr<TPlvRecord> TPlvRecord::CreateDefault()
{
    std::vector<uint8_t> d(DataSize);
    SetUInt16At(d, 0, RecordId);  // the future-record header repeats the id
    d[PlvFlagsAt] = 0x02;
    return Create(RecordId, std::move(d));
}

TRecordPtr<TBaseRecord> TPlvRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TPlvRecord(*this)); }

int32_t TPlvRecord::GetZoom() const { return GetDataSize() >= PlvZoomAt + 2 ? GetWord(PlvZoomAt) : 0; }

void TPlvRecord::SetZoom(int32_t zoom)
{
    if (GetDataSize() >= PlvZoomAt + 2)
        SetWord(PlvZoomAt, static_cast<uint16_t>(ClampStoredZoom(zoom)));
}

int32_t TPlvRecord::GetFlags() const { return GetDataSize() > PlvFlagsAt ? GetByte(PlvFlagsAt) : 0; }

void TPlvRecord::SetFlag(int32_t bit, bool on)
{
    if (GetDataSize() <= PlvFlagsAt)
        return;
    const int32_t flags = GetByte(PlvFlagsAt);
    Data[PlvFlagsAt] = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

TPaneRecord::TPaneRecord(std::vector<uint8_t> data)
    : TxBaseRecord(RecordId, std::move(data)), whole_{GetWord(0), GetWord(2), GetWord(4), GetWord(6)}
{
}

// The field number is both the index in whole_ and half the byte offset, so the constructor must
// read the words in this same order. Callers pass 0 to 3; the active pane at offset 8 is not one
// of these fields.
void TPaneRecord::SetWhole(int32_t field, int32_t value)
{
    whole_[field] = std::max(value, 0);
    SetWord(field * 2, StoredWord(value));
}

TRecordPtr<TPaneRecord> TPaneRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    if (data.size() < DataSize)
        RaiseInvalidFileError();
    return TRecordPtr<TPaneRecord>(new TPaneRecord(std::move(data)));
}

// All zero means pane 0 is active though no split makes it exist; CorrectActivePane would turn it
// into 3.
TRecordPtr<TPaneRecord> TPaneRecord::CreateDefault() { return Create(RecordId, std::vector<uint8_t>(DataSize)); }

TRecordPtr<TBaseRecord> TPaneRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TPaneRecord(*this)); }

bool TPaneRecord::PaneExists(int32_t pane) const
{
    const bool rows = GetSplitY() > 0;
    const bool cols = GetSplitX() > 0;
    switch (pane) {
    case 0: return rows && cols;
    case 1: return cols;
    case 2: return rows;
    case 3: return true;
    default: return false;
    }
}

// Depends on the splits alone and stores nothing; the caller sets the result.
int32_t TPaneRecord::FrozenActivePane() const
{
    const bool rows = GetSplitY() > 0;
    const bool cols = GetSplitX() > 0;
    if (rows && cols)
        return 0;
    if (rows)
        return 2;
    return cols ? 1 : 3;
}

// With rows split only, 0 becomes 2 and 1 becomes 3; with columns only, 0 becomes 1 and 2 becomes
// 3. The splits must be set before this is called.
void TPaneRecord::CorrectActivePane()
{
    const bool rows = GetSplitY() > 0;
    const bool cols = GetSplitX() > 0;
    int32_t active = GetActivePane();
    if (active == 0 && !cols)
        active = rows ? 2 : 3;
    else if (active == 0 && !rows)
        active = 1;
    else if (active == 1 && !cols)
        active = 3;
    else if (active == 2 && !rows)
        active = 3;
    SetActivePane(active);
}

// --- TWindow ---------------------------------------------------------------

namespace {

} // namespace

// Members are copied one by one because the copy constructor is deleted, so a new field of TWindow
// must be added here as well.
std::unique_ptr<TWindow> TWindow::CopyTo(TSheetInfo* info) const
{
    auto w = std::make_unique<TWindow>();
    w->Window2 = CopyRecordAs(Window2.get(), info);
    w->Scl = CopyRecordAs(Scl.get(), info);
    w->Plv = CopyRecordAs(Plv.get(), info);
    w->Pane = CopyRecordAs(Pane.get(), info);
    w->Selection = Selection;
    w->IsChart = IsChart;
    w->ZoomToFit = ZoomToFit;
    return w;
}

void TWindow::EnsureRequiredRecords(int32_t sheetKind)
{
    IsChart = sheetKind == 1;
    if (!Window2)
        Window2 = TWindow2Record::CreateDefault();
    // Also told to a WINDOW2 that was already there, since a record starts out as not belonging to
    // a chart.
    Window2->SetChartSheet(IsChart);
}

int32_t TWindow::GetOptions() const { return Window2 ? Window2->GetOptions() : 0; }

void TWindow::SetSelected(bool selected)
{
    // The kind is passed back from IsChart because the call overwrites that flag.
    if (!Window2)
        EnsureRequiredRecords(IsChart ? 1 : 0);
    Window2->SetOption(OptSelected, selected);
}

} // namespace zv
