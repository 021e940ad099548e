/*
 * Makes chart records from raw data and reads single settings out of chart record bodies by byte
 * offset. Words past the end of a body read as 0.
 */
#include "model/ChartKeptRecords.h"

namespace zv {

namespace {

uint32_t WordAt(TByteSpan body, size_t offset)
{
    if (offset + 2 > body.size())
        return 0;
    return body[offset] | (body[offset + 1] << 8);
}

} // namespace

TRecordPtr<TxChartBaseRecord> TxChartBaseRecord::Create(int32_t id, TRecordPtr<TContinueRecord>& chain,
                                                        std::vector<uint8_t> data)
{
    return MakeRecord<TxChartBaseRecord>(id, std::move(data), chain);
}

TRecordPtr<TxChartBaseRecord> TxChartBaseRecord::CreateFromData(int32_t id, std::vector<uint8_t> data)
{
    return MakeRecord<TxChartBaseRecord>(id, std::move(data));
}

int32_t TCrtLayout12Record::AutoLayoutType(TByteSpan body)
{
    // One nonzero word among these four is enough to make the layout manual.
    for (size_t offset : {18u, 20u, 22u, 24u})
        if (WordAt(body, offset) != 0)
            return ManualLayout;
    // Bits 1 to 4 hold the type: a word of 6 gives 3.
    return static_cast<int32_t>((WordAt(body, 16) >> 1) & 0x0F);
}

int32_t TCrtMlFrtRecord::TokenValue(TByteSpan body, int32_t defaultValue)
{
    if (body.size() != 30 || WordAt(body, 18) != 19 || WordAt(body, 22) != 34)
        return defaultValue;
    // The tokens come in the file's order, not the value's.
    static constexpr int32_t Values[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9};
    const uint32_t token = WordAt(body, 24);
    // Keeps the index inside the table: token 36 gives 2, token 44 gives 9.
    if (token < 35 || token > 44)
        return defaultValue;
    return Values[token - 35];
}

} // namespace zv
