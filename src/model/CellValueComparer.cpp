/*
 * Orders, equates and hashes cell values without regard to the case of text. Kinds are compared
 * first, so the readers after that meet two values of one kind. Equals and GetHashCode upper-case
 * text the same way, because unordered containers need equal keys to have equal hashes.
 */
#include "model/CellValueComparer.h"

#include <functional>

#include "core/StrUtils.h"

namespace zv {

namespace {

template <typename T>
int32_t Order(const T& a, const T& b)
{
    // Needs only operator<, so it serves numbers, strings and booleans alike.
    return a < b ? -1 : (b < a ? 1 : 0);
}

double NumberOf(const TCellValue& v) { return v.IsDateTime() ? v.AsDateTimeValue() : v.AsNumber(); }

// Builds a new string on each call, a cost paid twice per text comparison.
std::u16string Upper(const TCellValue& v) { return StrToUpperInvariant(v.ToStringValue()); }

} // namespace

int32_t TObjectCaseInsensitiveComparer::Compare(const TCellValue& a, const TCellValue& b)
{
    if (a.Kind() != b.Kind())
        return Order(static_cast<int32_t>(a.Kind()), static_cast<int32_t>(b.Kind()));
    switch (a.Kind()) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: return Order(NumberOf(a), NumberOf(b));
    case TCellValueKind::StringValue: return Order(Upper(a), Upper(b));
    case TCellValueKind::Boolean: return Order(a.AsBoolean(), b.AsBoolean());
    case TCellValueKind::Error: return Order(static_cast<int32_t>(a.AsError()), static_cast<int32_t>(b.AsError()));
    default: return 0;
    }
}

bool TObjectCaseInsensitiveComparer::Equals(const TCellValue& a, const TCellValue& b)
{
    if (a.Kind() != b.Kind())
        return false;
    switch (a.Kind()) {
    case TCellValueKind::Empty: return true;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: return NumberOf(a) == NumberOf(b);
    case TCellValueKind::StringValue: return Upper(a) == Upper(b);
    case TCellValueKind::Boolean: return a.AsBoolean() == b.AsBoolean();
    case TCellValueKind::Error: return a.AsError() == b.AsError();
    // Formulas get here and are really compared, so Compare giving 0 does not imply Equals.
    default: return TCellValue::Equals(a, b);
    }
}

size_t TObjectCaseInsensitiveComparer::GetHashCode(const TCellValue& value)
{
    if (value.IsString())
        return std::hash<std::u16string>{}(Upper(value));
    return value.GetHashCode();
}

} // namespace zv
