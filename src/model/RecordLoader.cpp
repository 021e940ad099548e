#include "model/RecordLoader.h"

#include "core/ZuraVezException.h"

namespace zv {

TRecordPtr<TBaseRecord> TBaseRecordLoader::LoadChartRecord(TRCX*) { RaiseXlsAdapterError(XlsErr{0}); }

TRecordPtr<TxBaseRecord> TBaseRecordLoader::LoadRawRecordWithContinue() { RaiseXlsAdapterError(XlsErr{0}); }

TRecordPtr<TxBaseRecord> TBaseRecordLoader::LoadClientRecord() { RaiseXlsAdapterError(XlsErr{0}); }

TRecordPtr<TCellRecord> TBaseRecordLoader::LoadCellRecord(TRCX&) { RaiseXlsAdapterError(XlsErr{0}); }

} // namespace zv
