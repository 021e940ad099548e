#pragma once
// DV and DVAL records: a data validation's rule, texts, formulas and ranges
// read into the model and written back.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ByteArray.h"
#include "model/DataValidation.h"

namespace zv {

struct TFormulaReadContext;

struct TDvRecordBytes {
    int32_t Id = 0;
    std::vector<uint8_t> Body;
};

// A DV body: option word, four texts, two formulas, ranges. Every length
// and count is checked against the body (XlsErr 14); a formula that cannot
// be read raises as a cell formula would.
std::unique_ptr<TDataValidation> ReadDvRecord(TByteSpan body, const TFormulaReadContext& context);

// The DVAL record (with the number of entries) and every entry's DV
// records, each holding at most 432 ranges; entries without ranges are not
// written, nor anything for a list without entries. Texts are cut to their
// limits, an empty one is written as one character 0; a formula parsed from
// text has no BIFF8 form and is written empty.
std::vector<TDvRecordBytes> SaveDvRecords(const TDataValidationList& list);

} // namespace zv
