// The coded error a call raises, for tests that check which one it is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/ZuraVezException.h"

namespace zvtest {

// The code of the error of family E (an exception class with ErrorCode())
// the call raises; empty when it raises none. Errors of other families pass.
template <class E>
auto CodeOf(const std::function<void()>& call) -> std::optional<decltype(std::declval<const E&>().ErrorCode())>
{
    try {
        call();
    } catch (const E& e) {
        return e.ErrorCode();
    }
    return std::nullopt;
}

// The engine's two code families in one number, as most tests compare them:
// an XlsErr code as it is, a ZvErr code plus ZvCodeBase; -1 when the call
// raises neither. message, when given, receives the error's text.
constexpr int ZvCodeBase = 1000;

inline int CodeOf(const std::function<void()>& call, std::u16string* message = nullptr)
{
    try {
        call();
    } catch (const zv::EZuraVezXlsAdapterException& e) {
        if (message)
            *message = e.Message();
        return static_cast<int>(e.ErrorCode());
    } catch (const zv::EZuraVezCoreException& e) {
        if (message)
            *message = e.Message();
        return ZvCodeBase + static_cast<int>(e.ErrorCode());
    }
    return -1;
}

} // namespace zvtest
