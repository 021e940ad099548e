/*
 * Builds, copies and answers questions about the settings a worksheet keeps once. The record
 * factories check or pad the raw bytes before a record object exists, so the fixed-offset getters
 * of DEFAULTROWHEIGHT and GUTS find their words. TSheetGlobals holds its records by pointer and
 * treats a null one as a normal state: the height getters answer a default for it, and the Ensure
 * methods create it when one has to exist.
 */
#include "model/SheetGlobals.h"

#include "core/ZuraVezException.h"
#include "core/ByteArray.h"
#include "core/ExcelMetrics.h"
#include "model/WorkbookGlobals.h"

namespace zv {

TRecordPtr<TDefaultRowHeightRecord> TDefaultRowHeightRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    // The options word at 0 and the height word at 2 need four bytes; a longer body is kept whole.
    if (data.size() < 4)
        RaiseInvalidFileError();
    return TRecordPtr<TDefaultRowHeightRecord>(new TDefaultRowHeightRecord(std::move(data)));
}

TRecordPtr<TDefaultRowHeightRecord> TDefaultRowHeightRecord::CreateDefault()
{
    std::vector<uint8_t> d(4);
    // Bytes 0 and 1 stay zero, so neither the custom-height nor the hidden bit is set.
    SetUInt16At(d, 2, TSheetGlobals::DefaultRowHeightWhenAbsent);
    return TRecordPtr<TDefaultRowHeightRecord>(new TDefaultRowHeightRecord(std::move(d)));
}

TRecordPtr<TBaseRecord> TDefaultRowHeightRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TDefaultRowHeightRecord(*this));
}

TRecordPtr<TGutsRecord> TGutsRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    // Old writers store only the two gutter widths: the outline levels the
    // record lacks are worked out from the rows and columns again.
    const bool levelsMissing = data.size() < 8;
    // Padding lets GetRowLevels and GetColLevels read 0 from a 4-byte record, whose two gutter
    // words at 0 and 2 survive. An empty body passes too and reads as all zeros.
    if (levelsMissing)
        data.resize(8, 0);
    TRecordPtr<TGutsRecord> guts(new TGutsRecord(std::move(data)));
    // The flag was worked out before the resize; the size tested here would never be below 8.
    guts->RecalcNeeded = levelsMissing;
    return guts;
}

TRecordPtr<TGutsRecord> TGutsRecord::CreateDefault()
{
    return TRecordPtr<TGutsRecord>(new TGutsRecord(std::vector<uint8_t>(8)));
}

// The copy takes RecalcNeeded along, so a pending recount is not lost with the clone.
TRecordPtr<TBaseRecord> TGutsRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TGutsRecord(*this)); }

TWsBool TWsBool::FromWord(uint16_t w)
{
    TWsBool b;
    b.ShowAutoBreaks = (w & 0x0001) != 0;
    b.Dialog = (w & 0x0010) != 0;
    b.ApplyStyles = (w & 0x0020) != 0;
    b.RowSumsBelow = (w & 0x0040) != 0;
    b.ColSumsRight = (w & 0x0080) != 0;
    b.FitToPage = (w & 0x0100) != 0;
    // Either of bits 10 and 11 is enough, so 0x0400, 0x0800 and 0x0C00 all read as true.
    b.DisplayGuts = (w & 0x0C00) != 0;
    b.SyncHoriz = (w & 0x1000) != 0;
    b.SyncVert = (w & 0x2000) != 0;
    b.AltExprEval = (w & 0x4000) != 0;
    b.AltFormulaEntry = (w & 0x8000) != 0;
    return b;
}

// Bits 1 to 3 and 9 have no field and come out as zero, and DisplayGuts sets bit 10 alone: 0x0800
// read by FromWord comes back as 0x0400. A default TWsBool gives 0x04C1.
uint16_t TWsBool::ToWord() const
{
    uint16_t w = 0;
    w |= ShowAutoBreaks ? 0x0001 : 0;
    w |= Dialog ? 0x0010 : 0;
    w |= ApplyStyles ? 0x0020 : 0;
    w |= RowSumsBelow ? 0x0040 : 0;
    w |= ColSumsRight ? 0x0080 : 0;
    w |= FitToPage ? 0x0100 : 0;
    w |= DisplayGuts ? 0x0400 : 0;
    w |= SyncHoriz ? 0x1000 : 0;
    w |= SyncVert ? 0x2000 : 0;
    w |= AltExprEval ? 0x4000 : 0;
    w |= AltFormulaEntry ? 0x8000 : 0;
    return w;
}

namespace {

} // namespace

std::unique_ptr<TSheetGlobals> TSheetGlobals::CopyWithInfo(TSheetInfo* info) const
{
    auto g = std::make_unique<TSheetGlobals>();
    g->PrintHeaders = PrintHeaders;
    g->PrintGridLines = PrintGridLines;
    g->GridSet = GridSet;
    g->WsBool = WsBool;
    g->Guts = CopyRecordAs(Guts.get(), info);
    g->DefaultRowHeight = CopyRecordAs(DefaultRowHeight.get(), info);
    g->Sync = CopyRecordAs(Sync.get(), info);
    g->Lpr = CopyRecordAs(Lpr.get(), info);
    // The new object has already constructed both lists with their own flag, so they are filled
    // here, not replaced.
    g->HPageBreaks.CopyFrom(HPageBreaks);
    g->VPageBreaks.CopyFrom(VPageBreaks);
    return g;
}

void TSheetGlobals::EnsureRequiredRecords()
{
    // Records already present keep their contents, so a second call changes nothing.
    if (!Guts)
        Guts = TGutsRecord::CreateDefault();
    if (!DefaultRowHeight)
        DefaultRowHeight = TDefaultRowHeightRecord::CreateDefault();
}

int32_t TSheetGlobals::GetDefaultRowHeight() const
{
    if (!DefaultRowHeight)
        return DefaultRowHeightWhenAbsent;
    // The hidden bit wins over the stored height: options 2 with height 300 answers 0.
    if (DefaultRowHeight->GetOptions() & TDefaultRowHeightRecord::OptHidden)
        return 0;
    return DefaultRowHeight->GetHeight();
}

int32_t TSheetGlobals::GetDefaultRowHeight(const TWorkbookGlobals* globals, bool useFont) const
{
    if (!DefaultRowHeight)
        return DefaultRowHeightWhenAbsent;
    const int32_t options = DefaultRowHeight->GetOptions();
    if (options & TDefaultRowHeightRecord::OptHidden)
        return 0;
    // The font is measured only when the caller asks for it, the height is not custom and the
    // globals are given. Options 1 with height 300 answers 300 even with useFont; options 0 then
    // ignores the 300.
    if (!useFont || (options & TDefaultRowHeightRecord::OptCustomHeight) || !globals)
        return DefaultRowHeight->GetHeight();
    return ExcelMetrics::RowHeightForFont(globals->GetDefaultFont());
}

TGutsRecord& TSheetGlobals::EnsureGutsForOutline()
{
    if (!Guts)
        Guts = TGutsRecord::CreateDefault();
    // Set for an existing record as well, since its stored levels may no longer match the outline
    // the caller is about to change.
    Guts->RecalcNeeded = true;
    return *Guts;
}

int32_t TSheetGlobals::GetDefaultRowHeightFlags() const
{
    return DefaultRowHeight ? DefaultRowHeight->GetOptions() : 0;
}

} // namespace zv
