/*
 * Default bodies for the loader's optional readers: each raises the internal error, so a loader
 * that does not override one fails at the call instead of returning nil.
 */
#include "model/RecordLoader.h"

#include "core/ZuraVezException.h"

namespace zv {

TRecordPtr<TBaseRecord> TBaseRecordLoader::LoadChartRecord(TRCX*) { RaiseXlsAdapterError(XlsErr::InternalError); }

TRecordPtr<TxBaseRecord> TBaseRecordLoader::LoadRawRecordWithContinue() { RaiseXlsAdapterError(XlsErr::InternalError); }

TRecordPtr<TxBaseRecord> TBaseRecordLoader::LoadClientRecord() { RaiseXlsAdapterError(XlsErr::InternalError); }

TRecordPtr<TCellRecord> TBaseRecordLoader::LoadCellRecord(TRCX&) { RaiseXlsAdapterError(XlsErr::InternalError); }

} // namespace zv
