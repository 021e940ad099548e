#pragma once
// Comparison and hashing helpers of the colour and format value records.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zv::valuecmp {

// The engine's default floating tolerance: relative 1E-12, never below 1E-12.
// Two NaNs count as the same so that a record always equals itself.
inline bool SameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (a == b)
        return true;
    const double eps = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1E-12, 1E-12);
    return std::fabs(a - b) <= eps;
}

// -1, 0 or 1; values within the default tolerance are equal.
inline int CompareValues(double a, double b)
{
    if (SameValue(a, b))
        return 0;
    if (std::isnan(a))
        return 1;
    if (std::isnan(b))
        return -1;
    return a < b ? -1 : 1;
}

template <typename T>
inline int CompareOrdinal(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

inline size_t HashCombine(size_t seed, size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

template <typename T>
inline size_t HashOf(const T& v)
{
    return std::hash<T>{}(v);
}

} // namespace zv::valuecmp
