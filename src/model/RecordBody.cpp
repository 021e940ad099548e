/*
 * Joins a record's pieces, in the order GetPieces gives them, into one contiguous byte vector.
 */
#include "model/RecordBody.h"

namespace zv {

std::vector<uint8_t> JoinedRecordBody(const TxBaseRecord& record)
{
    std::vector<uint8_t> body;
    for (std::span<const uint8_t> piece : record.GetPieces())
        body.insert(body.end(), piece.begin(), piece.end());
    return body;
}

} // namespace zv
