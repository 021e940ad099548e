#pragma once
// The records of a chart substream as the loaders keep them: every id from
// 0x1001 on in a class of its own base, so chart records can be told from
// the sheet records beside them, and the three the chart layer reads fields
// of: CHART, CRTLAYOUT12 and CRTMLFRT. The chart tree (drawingmodel/chart)
// is built from these bodies.
//
// Readers never read past a body: a field the body does not hold reads as 0.
#include <cstdint>
#include <vector>

#include "core/ByteArray.h"
#include "model/KeptRecord.h"

namespace zv {

namespace chartrecord {
constexpr int32_t IdCrtLayout12 = 0x089D;
constexpr int32_t IdCrtMlFrt = 0x089E;
constexpr int32_t IdChart = 0x1002;
// The first id of the chart records proper (UNITS).
constexpr int32_t FirstChartId = 0x1001;
} // namespace chartrecord

// A chart record (id from 0x1001 on) kept as read.
class TxChartBaseRecord : public TMiscRecord<TxChartBaseRecord> {
public:
    using TMiscRecord::TMiscRecord;
    // Takes over the caller's chain and clears the variable.
    static TRecordPtr<TxChartBaseRecord> Create(int32_t id, TRecordPtr<TContinueRecord>& chain,
                                                std::vector<uint8_t> data);
    static TRecordPtr<TxChartBaseRecord> CreateFromData(int32_t id, std::vector<uint8_t> data);
};

// CHART (0x1002): the chart's position and size; opens the chart's block.
class TChartChartRecord final : public TMiscRecord<TChartChartRecord, TxChartBaseRecord> {
public:
    using TMiscRecord::TMiscRecord;
};

// CRTLAYOUT12 (0x089D): how the legend or plot area it follows is laid out.
class TCrtLayout12Record final : public TMiscRecord<TCrtLayout12Record, TxChartBaseRecord> {
public:
    // A manual layout: one of the four mode words is set.
    static constexpr int32_t ManualLayout = 7;
    using TMiscRecord::TMiscRecord;
    int32_t GetAutoLayoutType() const { return AutoLayoutType(Data); }
    // The same read on a body.
    static int32_t AutoLayoutType(TByteSpan body);
};

// CRTMLFRT (0x089E): a future chart record that carries an XML fragment.
class TCrtMlFrtRecord final : public TMiscRecord<TCrtMlFrtRecord> {
public:
    using TMiscRecord::TMiscRecord;
    int32_t GetWord12() const { return static_cast<int32_t>(Word(12)); }
    int32_t GetWord18() const { return static_cast<int32_t>(Word(18)); }
    // The token of a 30-byte body that holds one (word 19 at 18, 34 at 22)
    // with its value 35..44 in the word at 24, as 0..9; anything else gives
    // the default.
    int32_t GetTokenValue(int32_t defaultValue) const { return TokenValue(Data, defaultValue); }
    static int32_t TokenValue(TByteSpan body, int32_t defaultValue);
};

} // namespace zv
