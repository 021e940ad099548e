#pragma once
// OfficeArt streams and BIFF carrier records built in the tests.
#include "core/ByteArray.h"
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ZuraVezException.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv::test {

using ByteVec = std::vector<uint8_t>;

inline void Put16(ByteVec& b, uint32_t v) { AppendUInt16(b, v); }
inline void Put32(ByteVec& b, uint32_t v) { AppendUInt32(b, v); }

// An OfficeArt atom: header then body.
inline ByteVec Atom(uint16_t pre, uint16_t id, const ByteVec& body)
{
    ByteVec b;
    Put16(b, pre);
    Put16(b, id);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// A container: version 0xF, the children's bytes as body.
inline ByteVec Container(uint16_t id, const std::vector<ByteVec>& children, uint16_t instance = 0)
{
    ByteVec body;
    for (const auto& c : children)
        body.insert(body.end(), c.begin(), c.end());
    return Atom(static_cast<uint16_t>((instance << 4) | 0xF), id, body);
}
inline ByteVec Cat(std::initializer_list<ByteVec> parts)
{
    ByteVec b;
    for (const auto& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
// One entry of an OPT property table: the property word and its value.
inline ByteVec Entry(uint16_t word, uint32_t value)
{
    ByteVec b;
    Put16(b, word);
    Put32(b, value);
    return b;
}
inline ByteVec Slice(const ByteVec& b, size_t from, size_t to) { return ByteVec(b.begin() + from, b.begin() + to); }

// A BIFF record with the CONTINUE records given.
inline TRecordPtr<TxBaseRecord> Carrier(int32_t id, ByteVec data, std::vector<ByteVec> continues = {})
{
    auto r = MakeRecord<TxBaseRecord>(id, std::move(data));
    TxBaseRecord* last = r.get();
    for (auto& c : continues) {
        auto link = MakeRecord<TContinueRecord>(std::move(c));
        TContinueRecord* p = link.get();
        last->AddContinue(std::move(link));
        last = p;
    }
    return r;
}

inline void Add(TMiscRecordList& list, TRecordPtr<TxBaseRecord> r) { list.Add(std::move(r)); }

// An OBJ body whose common-data subrecord carries the object id.
inline ByteVec ObjBody(uint16_t kind, uint16_t id)
{
    ByteVec b;
    Put16(b, 0x15);
    Put16(b, 0x12);
    Put16(b, kind);
    Put16(b, id);
    for (int i = 0; i < 14; ++i)
        b.push_back(0);
    Put32(b, 0);  // end subrecord
    return b;
}

// The XlsErr code f raises; -1 when it raises none.
inline int ExpectXlsErr(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

} // namespace zv::test
