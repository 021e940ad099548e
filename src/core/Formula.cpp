/*
 * Builds formula records; the shorter factories pass empty braces to CreateWithSpan, which stand
 * for a default result and a span of one top-left cell.
 */
#include "core/Formula.h"

namespace zv {

TFormulaSpan TFormulaSpan::Create(int32_t rowCount, int32_t colCount, bool topLeft)
{
    TFormulaSpan span;
    // The setters store counts less one, so 3 rows are kept as 2.
    span.SetRowCount(rowCount);
    span.SetColCount(colCount);
    span.SetTopLeft(topLeft);
    return span;
}

TFormula TFormula::CreateFromText(std::u16string text) { return CreateWithSpan(std::move(text), {}, {}); }

TFormula TFormula::CreateWithResult(std::u16string text, TSingleFormulaValue result)
{
    return CreateWithSpan(std::move(text), std::move(result), {});
}

TFormula TFormula::CreateWithSpan(std::u16string text, TSingleFormulaValue result, TFormulaSpan span)
{
    TFormula f;
    f.text_ = std::move(text);
    f.result_ = std::move(result);
    f.span_ = span;
    return f;
}

} // namespace zv
