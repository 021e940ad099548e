#pragma once
// Record streams built in the tests: headers and bodies laid out as a BIFF8
// workbook stream holds them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReportCollector.h"
#include "biff/BiffRecordError.h"
#include "model/ModelTestUtil.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv::test {

struct Stream {
    std::vector<uint8_t> v;

    // A record with the body's own length.
    Stream& rec(int id, const Bytes& body) { return rec(id, body.v); }
    Stream& rec(int id, const std::vector<uint8_t>& body)
    {
        return header(id, static_cast<unsigned>(body.size())).bytes(body);
    }
    // A header alone, with any length.
    Stream& header(int id, unsigned length)
    {
        Bytes h;
        h.u16(static_cast<unsigned>(id)).u16(length);
        return bytes(h.v);
    }
    Stream& bytes(const std::vector<uint8_t>& b)
    {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    int64_t size() const { return static_cast<int64_t>(v.size()); }
};

// A BIFF8 BOF body of a section type.
inline Bytes BofBody(unsigned type)
{
    return Bytes().u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0x000100C9).u32(0x0406);
}

inline Bytes CellHead(unsigned row, unsigned col, unsigned xf) { return Bytes().u16(row).u16(col).u16(xf); }

// An 8-bit string with a 2-byte count.
inline Bytes& Str8(Bytes& b, const std::string& s)
{
    return b.u16(static_cast<unsigned>(s.size())).u8(0).chars8(s);
}

// A double as its 8 bytes.
inline Bytes& F64(Bytes& b, double d)
{
    uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof d);
    return b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

// The call raises EBiffRecordError with the code, naming the record and the
// offset of its header.
template <class F>
void ExpectRecordError(F&& f, int code, int recordId, int64_t offset)
{
    try {
        f();
        ADD_FAILURE() << "expected XlsErr " << code;
    } catch (const EBiffRecordError& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code) << e.what();
        EXPECT_EQ(e.RecordId(), recordId) << e.what();
        EXPECT_EQ(e.Offset(), offset) << e.what();
    }
}

// The call loads, the record at the offset dropped: one report names it.
template <class F>
void ExpectRecordDropped(F&& f, int recordId, int64_t offset)
{
    TReportCollector reports;
    try {
        f();
    } catch (const Exception& e) {
        ADD_FAILURE() << "the load raised: " << e.what();
        return;
    }
    char id[8];
    std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(recordId));
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    EXPECT_TRUE(reports.Mentions(u"The record " + Utf8ToUtf16(id) + u" at offset " + Utf8ToUtf16(std::to_string(offset))))
        << id << " at " << offset;
}

} // namespace zv::test
