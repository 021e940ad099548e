#pragma once
// The formula part of a cell value: its text, the result stored in the file and
// the span of the array or data table formula the cell belongs to.
#include "core/SingleFormulaValue.h"

#include <cstdint>
#include <string>

namespace zv {

// Counts are stored less one and the flag negated, so a zero-filled span is one
// top-left cell.
class TFormulaSpan {
public:
    TFormulaSpan() = default;
    static TFormulaSpan Create(int32_t rowCount, int32_t colCount, bool topLeft);
    static TFormulaSpan CreateDefault() { return {}; }

    int32_t RowCount() const { return static_cast<int32_t>(int64_t{rowCountLess1_} + 1); }
    int32_t ColCount() const { return static_cast<int32_t>(int64_t{colCountLess1_} + 1); }
    bool TopLeft() const { return !notTopLeft_; }
    void SetRowCount(int32_t value) { rowCountLess1_ = static_cast<int32_t>(int64_t{value} - 1); }
    void SetColCount(int32_t value) { colCountLess1_ = static_cast<int32_t>(int64_t{value} - 1); }
    void SetTopLeft(bool value) { notTopLeft_ = !value; }

    bool IsOneCell() const { return RowCount() <= 1 && ColCount() <= 1; }

    friend bool operator==(const TFormulaSpan&, const TFormulaSpan&) = default;

private:
    int32_t rowCountLess1_ = 0;
    int32_t colCountLess1_ = 0;
    bool notTopLeft_ = false;
};

class TFormula {
public:
    TFormula() = default;
    static TFormula Create() { return {}; }
    static TFormula CreateFromText(std::u16string text);
    static TFormula CreateWithResult(std::u16string text, TSingleFormulaValue result);
    static TFormula CreateWithSpan(std::u16string text, TSingleFormulaValue result, TFormulaSpan span);

    const std::u16string& Text() const { return text_; }
    void SetText(std::u16string text) { text_ = std::move(text); }
    void ClearText() { text_.clear(); }
    const TSingleFormulaValue& Result() const { return result_; }
    void SetResult(TSingleFormulaValue result) { result_ = std::move(result); }
    const TFormulaSpan& Span() const { return span_; }
    void SetSpan(const TFormulaSpan& span) { span_ = span; }

    void Clear() { *this = TFormula(); }

    // Same text (case-sensitive) and span; results are not compared.
    static bool SameFormula(const TFormula& a, const TFormula& b) { return a == b; }
    friend bool operator==(const TFormula& a, const TFormula& b)
    {
        return a.span_ == b.span_ && a.text_ == b.text_;
    }

private:
    TSingleFormulaValue result_;
    std::u16string text_;
    TFormulaSpan span_;
};

} // namespace zv
