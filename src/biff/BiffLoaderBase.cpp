#include "biff/BiffLoaderBase.h"

#include <utility>

#include "biff/BiffByteSource.h"
#include "biff/BiffLimits.h"
#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/Biff8XFMap.h"
#include "model/BoundSheet.h"
#include "model/WorkbookGlobals.h"

namespace zv {

TBiffLoaderBase::TBiffLoaderBase(IBiffByteSource& source, TWorkbookGlobals& globals)
    : reader_(source), globals_(globals), dispatcher_(*this, globals)
{
}

TBiffLoaderBase::TBiffLoaderBase(std::unique_ptr<IBiffByteSource> source, TWorkbookGlobals& globals)
    : ownedSource_(std::move(source)), reader_(*ownedSource_), globals_(globals), dispatcher_(*this, globals)
{
}

TBiffLoaderBase::~TBiffLoaderBase() = default;

void TBiffLoaderBase::SetWorkbookLoader(TWorkbookLoader* workbookLoader)
{
    dispatcher_.SetWorkbookLoader(workbookLoader);
}

void TBiffLoaderBase::SyncHeader()
{
    Header.Id = static_cast<uint16_t>(reader_.NextId());
    Header.Size = static_cast<uint16_t>(reader_.NextSize());
}

void TBiffLoaderBase::ReadHeader()
{
    reader_.ReadHeader();
    SyncHeader();
}

void TBiffLoaderBase::SkipRecord() { reader_.SkipRecord(); }

void TBiffLoaderBase::SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals)
{
    reader_.SeekForward(globals.BoundSheets.GetItem(sheetIndex)->GetStreamPosition());
}

void TBiffLoaderBase::ReadRecordData(TRCX* rcx, bool chain)
{
    reader_.ReadRecord(chain);
    SyncHeader();
    if (rcx) {
        TByteSpan body = reader_.Body();
        rcx->Row = body.size() >= 3 ? TByteReader::Load16(body.data()) : 0;
        rcx->Col = 0;
        rcx->XF = 0;
    }
}

int32_t TBiffLoaderBase::MapXF(int32_t fileXF) const
{
    return globals_.XFMap ? globals_.XFMap->GetCellXF(fileXF) : fileXF;
}

bool TBiffLoaderBase::DispatchCommonCell(int32_t id, TRCX& rcx)
{
    using namespace biff;
    const TByteSpan body = reader_.Body();
    const TByteReader r(body);
    switch (id) {
    case IdBlank:
        ReadCellAddress(rcx);
        dispatcher_.AddBlank(rcx);
        return true;
    case IdNumber:
        ReadCellAddress(rcx);
        dispatcher_.AddNumber(rcx, TNumberRecord::CreateFromBody(body));
        return true;
    case IdRk:
        ReadCellAddress(rcx);
        dispatcher_.AddCompactNumber(rcx, r.U32At(6));
        return true;
    case IdBoolErr:
        ReadCellAddress(rcx);
        dispatcher_.AddCell(rcx, TBoolErrRecord::CreateFromBody(body));
        return true;
    case IdLabelSst:
        // In BIFF5/7 only a file that turned to BIFF8 strings has a string table.
        ReadCellAddress(rcx);
        dispatcher_.AddSharedString(rcx, r.U32At(6));
        return true;
    case IdTable:
        dispatcher_.AddTable(id, body);
        return true;
    case IdRow:
        dispatcher_.AddRow(rcx, TRowRecord::CreateFromBiff8(body, [this](int32_t xf) { return MapXF(xf); }));
        return true;
    default:
        return false;
    }
}

void TBiffLoaderBase::ReadCellAddress(TRCX& rcx) const
{
    TByteReader r(reader_.Body());
    rcx.Row = r.U16At(0);
    rcx.Col = r.U16At(2);
    rcx.XF = MapXF(r.U16At(4));
    // The formats address columns A..IV: a cell beyond is a damaged record,
    // and taking it would make the sheet as wide as the largest one.
    if (rcx.Col > Biff8MaxColumn)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
}

} // namespace zv
