/*
 * Merges partial averages and formats the result. The division waits until ToString, so parts of
 * unequal size keep their weight: 10 over 2 and 2 over 1 add up to 12 over 3, giving 4.
 */
#include "core/AverageValue.h"

#include "core/NumberConversions.h"
#include "core/ZvFormulaErrorValue.h"
#include "platform/FormatSettings.h"

namespace zv {

TAverageValue TAverageValue::Add(const TAverageValue& other) const
{
    return TAverageValue{Value + other.Value, Count + other.Count};
}

TAverageValue TAverageValue::CombineAsProduct(const TAverageValue& other) const
{
    // Zero() carries Value 0, which would wipe out the product if it were multiplied in.
    if (Count == 0)
        return other;
    if (other.Count == 0)
        return *this;
    return TAverageValue{Value * other.Value, Count + other.Count};
}

std::u16string TAverageValue::ToString(const TFormatSettings& settings) const
{
    if (Count == 0)
        return ErrorCodeToString(TZvFormulaErrorValue::ErrDiv0);
    return FormatGeneral(Value / static_cast<double>(Count), 15, 0, settings.DecimalSeparator);
}

std::u16string TAverageValue::ToString() const { return ToString(GetFormatSettings().Settings()); }

std::u16string TAverageValue::ToStringInvariant() const { return ToString(InvariantFormatSettings().Settings()); }

} // namespace zv
