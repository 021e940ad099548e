#pragma once
// An optional value record. The zero state (a default-constructed record) has
// no value; copying copies the value and the flag together.
#include "platform/Exception.h"

#include <utility>

namespace zv {

template <typename T>
class Nullable {
public:
    Nullable() = default;
    Nullable(T value) : value_(std::move(value)), hasValue_(true) {}

    static Nullable Null() { return Nullable(); }

    bool HasValue() const { return hasValue_; }
    // Raises EInvalidOperation when there is no value.
    const T& Value() const
    {
        if (!hasValue_)
            throw EInvalidOperation("Nullable object must have a value.");
        return value_;
    }
    T GetValueOrDefault(T fallback = T()) const { return hasValue_ ? value_ : fallback; }
    void Clear()
    {
        value_ = T();
        hasValue_ = false;
    }

    friend bool operator==(const Nullable& a, const Nullable& b)
    {
        return a.hasValue_ == b.hasValue_ && (!a.hasValue_ || a.value_ == b.value_);
    }

private:
    T value_{};
    bool hasValue_ = false;
};

} // namespace zv
