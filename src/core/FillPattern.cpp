/*
 * Copies, compares and hashes cell fills. The pattern number decides which other fields count: a
 * gradient may stay stored under another pattern, but it is then neither returned nor compared.
 * Equal and GetHashCode must branch alike, or equal fills could land in different buckets of a
 * hash table.
 */
#include "core/FillPattern.h"

#include "core/ValueCompare.h"

namespace zv {

TZvFillPattern::TZvFillPattern(const TZvFillPattern& other)
    : Pattern(other.Pattern), FgColor(other.FgColor), BgColor(other.BgColor),
      gradient_(other.gradient_ ? other.gradient_->CloneGradient() : nullptr)
{
}

TZvFillPattern& TZvFillPattern::operator=(const TZvFillPattern& other)
{
    if (this != &other)
    {
        // The clone is made before this fill changes, so a failing clone leaves it intact; the
        // move that follows cannot throw.
        TZvFillPattern copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TZvFillPattern TZvFillPattern::CreateDefault()
{
    TZvFillPattern p;
    p.Pattern = PatternNone;
    p.FgColor = TExcelColor::CreateAutomatic();
    p.BgColor = TExcelColor::CreateAutomatic();
    return p;
}

const IExcelGradient* TZvFillPattern::GetGradient() const
{
    return Pattern == PatternGradient ? gradient_.get() : nullptr;
}

void TZvFillPattern::SetGradient(const IExcelGradient* gradient)
{
    if (gradient == nullptr)
    {
        gradient_.reset();
        return;
    }
    // Cloning comes first, so if it throws, both the old gradient and the pattern remain.
    gradient_ = gradient->CloneGradient();
    Pattern = PatternGradient;
}

bool TZvFillPattern::Equal(const TZvFillPattern& other) const
{
    // Two empty fills are equal whatever colours or gradient they still carry.
    if (Pattern == PatternNone)
        return other.Pattern == PatternNone;
    if (Pattern != other.Pattern)
        return false;
    if (Pattern == PatternGradient)
        return GradientsEqual(gradient_.get(), other.gradient_.get());
    if (!FgColor.Equal(other.FgColor))
        return false;
    return Pattern == PatternSolid || BgColor.Equal(other.BgColor);
}

// Hashes only what Equal compares: the background of a solid fill and the
// colours of a gradient fill take no part.
size_t TZvFillPattern::GetHashCode() const
{
    using valuecmp::HashCombine;
    const size_t pattern = valuecmp::HashOf(Pattern);
    if (Pattern == PatternNone)
        return pattern;
    if (Pattern == PatternGradient)
        return gradient_ ? HashCombine(pattern, gradient_->GetHashCode()) : pattern;
    const size_t h = HashCombine(pattern, FgColor.GetHashCode());
    return Pattern == PatternSolid ? h : HashCombine(h, BgColor.GetHashCode());
}

} // namespace zv
