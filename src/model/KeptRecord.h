#pragma once
// The base of the small records the model keeps as read, each in a class of
// its own so that code finds them by type: the class of a copy is the class
// of the original, and the few fields they have read as 0 past the body.
#include <cstdint>
#include <vector>

#include "model/BaseRecord.h"

namespace zv {

// A kept record of one class: Clone gives the same class.
// A family of records may share a base of its own.
template <class Derived, class Base = TxBaseRecord>
class TMiscRecord : public Base {
public:
    TMiscRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
        : Base(id, std::move(data), chain)
    {
    }
    TMiscRecord(int32_t id, std::vector<uint8_t> data) : Base(id, std::move(data)) {}
    using Base::Data;
    TRecordPtr<TBaseRecord> Clone() const override
    {
        return TRecordPtr<TBaseRecord>(new Derived(static_cast<const Derived&>(*this)));
    }

protected:
    TMiscRecord(const TMiscRecord&) = default;
    // Little-endian reads that give 0 outside the body.
    uint32_t Word(int32_t offset) const
    {
        if (offset < 0 || static_cast<size_t>(offset) + 2 > Data.size())
            return 0;
        return Data[offset] | (Data[offset + 1] << 8);
    }
    uint32_t Cardinal(int32_t offset) const
    {
        if (offset < 0 || static_cast<size_t>(offset) + 4 > Data.size())
            return 0;
        return Word(offset) | (Word(offset + 2) << 16);
    }
    // Grows a shorter body with zeros first.
    void PutCardinal(int32_t offset, uint32_t value)
    {
        if (Data.size() < static_cast<size_t>(offset) + 4)
            Data.resize(static_cast<size_t>(offset) + 4, 0);
        for (int i = 0; i < 4; ++i)
            Data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

#define ZV_KEPT_RECORD(Name)                                                                                           \
    class Name final : public TMiscRecord<Name> {                                                                      \
    public:                                                                                                            \
        using TMiscRecord::TMiscRecord;                                                                                \
    };

// A record in the class a member holds. Loaders that make the class by id
// hand it over as it is; a plain record of another loader becomes one of
// the class with the same id and body.
template <class T>
TRecordPtr<T> KeptRecordAs(TRecordPtr<TxBaseRecord> record)
{
    if (!record)
        return nullptr;
    if (dynamic_cast<T*>(record.get()))
        return StaticRecordCast<T>(std::move(record));
    TRecordPtr<TContinueRecord> none;
    return MakeRecord<T>(record->Id, std::move(record->Data), none);
}

} // namespace zv
