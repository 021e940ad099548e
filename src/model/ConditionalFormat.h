#pragma once
// Conditional formats as the workbook model hands them out: a set of cell
// ranges and an ordered list of rules. A rule says when it applies (its kind
// and its own fields) and, through its definition, what it does to the cell:
// a differential format, a colour scale, a data bar or an icon set. These are
// plain objects built from what the loaders read (ConditionalFormatDXF.h);
// they hold formulas as text and can be compared, cloned and validated.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ExcelColor.h"
#include "core/FillPattern.h"
#include "core/UIColor.h"
#include "core/XlsCellRange.h"
#include "core/ZvBorders.h"
#include "core/ZvFont.h"

namespace zv {

// Value types of a threshold, named as the Open XML form names them.
enum : int32_t {
    CfvoNum = 0,
    CfvoPercent = 1,
    CfvoMax = 2,
    CfvoMin = 3,
    CfvoFormula = 4,
    CfvoPercentile = 5,
    CfvoAutoMin = 6,
    CfvoAutoMax = 7,
};

// Icons of an icon set by its number (0 none, 1 "3Arrows" .. 20 "5Boxes");
// 0 for a number outside the table.
int32_t IconSetIconCount(int32_t iconSet);

// One threshold of a colour scale, data bar or icon set.
class TConditionalFormatValueObject {
public:
    TConditionalFormatValueObject(bool greaterOrEqual, int32_t valueType, std::u16string value)
        : GreaterOrEqual(greaterOrEqual), ValueType(valueType), Value(std::move(value)) {}
    std::unique_ptr<TConditionalFormatValueObject> Clone() const
    {
        return std::make_unique<TConditionalFormatValueObject>(*this);
    }
    bool Equals(const TConditionalFormatValueObject& other) const;
    size_t GetHashCode() const;

    bool GreaterOrEqual = true;
    int32_t ValueType = CfvoNum;
    std::u16string Value;  // the number or formula as text
};

class TConditionalFormatValueList {
public:
    TConditionalFormatValueList() { items_.reserve(4); }
    // A missing value is ignored.
    void Add(std::unique_ptr<TConditionalFormatValueObject> value);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    const TConditionalFormatValueObject& Get(int32_t index) const;
    std::unique_ptr<TConditionalFormatValueList> Clone() const;
    bool Equals(const TConditionalFormatValueList& other) const;
    size_t GetHashCode() const;

private:
    std::vector<std::unique_ptr<TConditionalFormatValueObject>> items_;
};

class TConditionalFormatColorList {
public:
    void Add(const TExcelColor& color) { items_.push_back(color); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    const TExcelColor& Get(int32_t index) const;
    void Assign(const TConditionalFormatColorList& other) { items_ = other.items_; }
    std::unique_ptr<TConditionalFormatColorList> Clone() const
    {
        return std::make_unique<TConditionalFormatColorList>(*this);
    }
    bool Equals(const TConditionalFormatColorList& other) const;
    size_t GetHashCode() const;

private:
    std::vector<TExcelColor> items_;
};

// The n thresholds of a colour scale with their n colours. A shallow clone
// shares both lists with its source.
class TConditionalFormatValueAndColorList {
public:
    TConditionalFormatValueAndColorList();
    std::unique_ptr<TConditionalFormatValueAndColorList> Clone() const;
    std::unique_ptr<TConditionalFormatValueAndColorList> DeepClone() const;
    bool Equals(const TConditionalFormatValueAndColorList& other) const;
    size_t GetHashCode() const;

    std::shared_ptr<TConditionalFormatValueList> Values;
    std::shared_ptr<TConditionalFormatColorList> Colors;
};

struct TDataBarColors {
    TExcelColor FillColor;
    TExcelColor BorderColor;
    TExcelColor NegativeFillColor;
    TExcelColor NegativeBorderColor;
    TExcelColor AxisColor;

    void Assign(const TDataBarColors& source) { *this = source; }
    std::unique_ptr<TDataBarColors> Clone() const { return std::make_unique<TDataBarColors>(*this); }
};

// An icon of a set: the set's number and the icon's position in it.
struct TConditionalFormatCustomIconDef {
    int32_t IconSet = 0;
    int32_t IconIndex = 0;

    static TConditionalFormatCustomIconDef Create(int32_t iconSet, int32_t index) { return {iconSet, index}; }
    void Clear() { *this = {}; }
    friend bool operator==(const TConditionalFormatCustomIconDef&, const TConditionalFormatCustomIconDef&) = default;
};

// Validation codes of conditional formats; their texts are the
// conditional-format validation texts of the messages.
enum : int32_t {
    CfValid = 0,
    CfNoRanges = 1,
    CfNoRules = 2,
    CfTopBelow1 = 3,
    CfBottomBeyondSheet = 4,
    CfBottomAboveTop = 5,
    CfLeftBelow1 = 6,
    CfRightBeyondSheet = 7,
    CfRightLeftOfLeft = 8,
    CfBadPriority = 9,
    CfWrongIconCount = 10,
    CfNoIconSet = 11,
    CfTooFewThresholds = 12,
    CfColorCountMismatch = 13,
};

class TConditionalFormatDef {
public:
    virtual ~TConditionalFormatDef() = default;
    // Plain fields copied, owned objects shared.
    virtual std::unique_ptr<TConditionalFormatDef> Clone() const = 0;
    // Owns copies of everything it holds.
    virtual std::unique_ptr<TConditionalFormatDef> DeepClone() const { return Clone(); }
    virtual int32_t Validate() const = 0;
    virtual bool Equals(const TConditionalFormatDef& other) const = 0;
    virtual size_t GetHashCode() const = 0;
};

// The differential format of a standard rule: only flagged members count.
class TConditionalFormatDefStandard final : public TConditionalFormatDef {
public:
    std::unique_ptr<TConditionalFormatDef> Clone() const override
    {
        return std::make_unique<TConditionalFormatDefStandard>(*this);
    }
    int32_t Validate() const override { return CfValid; }
    bool Equals(const TConditionalFormatDef& other) const override;
    size_t GetHashCode() const override;
    bool HasFontChanges() const;
    bool HasBorderChanges() const { return BorderLeft || BorderTop || BorderRight || BorderBottom; }

    bool HasNumberFormat = false;
    std::u16string NumberFormat;
    bool FontSize = false, FontColor = false, FontStyle = false, FontStrikeOut = false, FontScript = false,
         FontUnderline = false;
    int32_t Size20 = 0;
    TExcelColor Color;
    TFontStyleSet Style;
    TUnderlineKind Underline = TUnderlineKind::None;
    bool FillPattern = false, FillForeground = false, FillBackground = false;
    TZvFillPattern Fill;
    bool BorderLeft = false, BorderTop = false, BorderRight = false, BorderBottom = false;
    TZvOneBorder Left, Top, Right, Bottom;
};

class TConditionalFormatDefColorScale final : public TConditionalFormatDef {
public:
    TConditionalFormatDefColorScale() : List(std::make_shared<TConditionalFormatValueAndColorList>()) {}
    std::unique_ptr<TConditionalFormatDef> Clone() const override
    {
        return std::make_unique<TConditionalFormatDefColorScale>(*this);
    }
    std::unique_ptr<TConditionalFormatDef> DeepClone() const override;
    // 12 below 2 thresholds, 13 when the colours do not match them.
    int32_t Validate() const override;
    bool Equals(const TConditionalFormatDef& other) const override;
    size_t GetHashCode() const override;

    std::shared_ptr<TConditionalFormatValueAndColorList> List;
};

class TConditionalFormatDefDataBar final : public TConditionalFormatDef {
public:
    TConditionalFormatDefDataBar() : Colors(std::make_shared<TDataBarColors>()) {}
    std::unique_ptr<TConditionalFormatDef> Clone() const override
    {
        return std::make_unique<TConditionalFormatDefDataBar>(*this);
    }
    std::unique_ptr<TConditionalFormatDef> DeepClone() const override;
    int32_t Validate() const override { return CfValid; }
    // Thresholds, lengths and show value only: colours and drawing flags
    // take no part.
    bool Equals(const TConditionalFormatDef& other) const override;
    size_t GetHashCode() const override;

    std::shared_ptr<TConditionalFormatValueObject> Minimum;
    std::shared_ptr<TConditionalFormatValueObject> Maximum;
    std::shared_ptr<TDataBarColors> Colors;
    int32_t MaximumLength = 90;
    int32_t MinimumLength = 10;
    bool ShowValue = true;
    bool Border = false;
    bool Gradient = true;
    int32_t Direction = 0;  // 0 context, 1 leftToRight, 2 rightToLeft
    bool NegativeBarColorSameAsPositive = false;
    bool NegativeBorderColorSameAsPositive = true;
    int32_t AxisPosition = 0;  // 0 automatic, 1 middle, 2 none
};

class TConditionalFormatDefIconSet final : public TConditionalFormatDef {
public:
    TConditionalFormatDefIconSet() : Thresholds(std::make_shared<TConditionalFormatValueList>()) {}
    std::unique_ptr<TConditionalFormatDef> Clone() const override
    {
        return std::make_unique<TConditionalFormatDefIconSet>(*this);
    }
    std::unique_ptr<TConditionalFormatDef> DeepClone() const override;
    // 11 without a set, 10 when the set has not one icon more than thresholds.
    int32_t Validate() const override;
    // Custom icons take no part.
    bool Equals(const TConditionalFormatDef& other) const override;
    size_t GetHashCode() const override;

    std::shared_ptr<TConditionalFormatValueList> Thresholds;  // the lowest icon has none
    int32_t IconSet = 0;
    std::shared_ptr<std::vector<TConditionalFormatCustomIconDef>> CustomIcons;  // may be absent
    bool Reverse = false;
    bool ShowValue = true;
};

// Rule kinds; each rule class fixes its kind.
enum : int32_t {
    CfExpression = 0,
    CfCellIs = 1,
    CfColorScale = 2,
    CfDataBar = 3,
    CfIconSet = 4,
    CfTop10 = 5,
    CfUniqueValues = 6,
    CfDuplicateValues = 7,
    CfContainsText = 8,
    CfNotContainsText = 9,
    CfBeginsWith = 10,
    CfEndsWith = 11,
    CfContainsBlanks = 12,
    CfNotContainsBlanks = 13,
    CfContainsErrors = 14,
    CfNotContainsErrors = 15,
    CfTimePeriod = 16,
    CfAboveAverage = 17,
    CfRuleKindCount = 18,
};

class TConditionalFormatRule;
using IConditionalFormatRule = std::shared_ptr<TConditionalFormatRule>;

class TConditionalFormatRule {
public:
    virtual ~TConditionalFormatRule() = default;
    // Same class, fields copied, definitions shared.
    virtual IConditionalFormatRule Clone() const = 0;
    // A clone that owns a deep clone of its definition.
    virtual IConditionalFormatRule CloneRule() const = 0;
    virtual int32_t Validate() const { return Priority <= 0 ? CfBadPriority : CfValid; }
    virtual bool Equals(const TConditionalFormatRule& other) const;

    int32_t GetRuleType() const { return kind_; }
    int32_t GetPriority() const { return Priority; }
    void SetPriority(int32_t value) { Priority = value; }
    bool GetStopIfTrue() const { return StopIfTrue; }
    void SetStopIfTrue(bool value) { StopIfTrue = value; }

    int32_t Priority = 1;
    bool StopIfTrue = false;

protected:
    TConditionalFormatRule(int32_t kind, int32_t priority, bool stopIfTrue)
        : Priority(priority), StopIfTrue(stopIfTrue), kind_(kind) {}
    TConditionalFormatRule(const TConditionalFormatRule&) = default;

private:
    int32_t kind_;
};

// Kinds 0, 1 and 5..17: the rule's format is a standard definition.
class TConditionalFormatStandardDefRule : public TConditionalFormatRule {
public:
    int32_t Validate() const override;
    bool Equals(const TConditionalFormatRule& other) const override;
    TConditionalFormatDefStandard* GetDefinition() const { return Def.get(); }

    std::shared_ptr<TConditionalFormatDefStandard> Def = std::make_shared<TConditionalFormatDefStandard>();

protected:
    using TConditionalFormatRule::TConditionalFormatRule;
    template <class T>
    IConditionalFormatRule DeepCloneOf(const T& self) const
    {
        auto copy = std::make_shared<T>(self);
        copy->Def = std::make_shared<TConditionalFormatDefStandard>(*Def);
        return copy;
    }
};

// Kinds 2, 3 and 4: a formula text and a definition of their own kind.
class TConditionalFormatValuesRule : public TConditionalFormatRule {
public:
    int32_t Validate() const override;
    bool Equals(const TConditionalFormatRule& other) const override;
    virtual const TConditionalFormatDef* GetDef() const = 0;

    std::u16string Formula;

protected:
    using TConditionalFormatRule::TConditionalFormatRule;
};

// The classes of the kinds. Rules are compared by class first: two rules of
// different classes are never equal.
#define ZV_CF_RULE_CLONES(T)                                                                  \
    IConditionalFormatRule Clone() const override { return std::make_shared<T>(*this); }     \
    IConditionalFormatRule CloneRule() const override { return DeepCloneOf(*this); }

class TConditionalExpressionRule final : public TConditionalFormatStandardDefRule {
public:
    TConditionalExpressionRule(std::u16string formula, int32_t priority, bool stopIfTrue)
        : TConditionalFormatStandardDefRule(CfExpression, priority, stopIfTrue), Formula(std::move(formula)) {}
    ZV_CF_RULE_CLONES(TConditionalExpressionRule)
    bool Equals(const TConditionalFormatRule& other) const override;
    std::u16string Formula;
};

class TConditionalCellIsRule final : public TConditionalFormatStandardDefRule {
public:
    TConditionalCellIsRule(int32_t op, std::u16string formula1, std::u16string formula2, int32_t priority,
                           bool stopIfTrue)
        : TConditionalFormatStandardDefRule(CfCellIs, priority, stopIfTrue), Operator(op),
          Formula1(std::move(formula1)), Formula2(std::move(formula2)) {}
    ZV_CF_RULE_CLONES(TConditionalCellIsRule)
    bool Equals(const TConditionalFormatRule& other) const override;
    int32_t Operator;  // 1 between .. 8 lessThanOrEqual, 0 unknown
    std::u16string Formula1, Formula2;
};

class TConditionalTopNRule final : public TConditionalFormatStandardDefRule {
public:
    TConditionalTopNRule(bool bottom, bool percent, int32_t rank, int32_t priority, bool stopIfTrue)
        : TConditionalFormatStandardDefRule(CfTop10, priority, stopIfTrue), Bottom(bottom), Percent(percent),
          Rank(rank) {}
    ZV_CF_RULE_CLONES(TConditionalTopNRule)
    bool Equals(const TConditionalFormatRule& other) const override;
    bool Bottom, Percent;
    int32_t Rank;
};

// The rules of a kind with no fields of their own.
template <int32_t Kind>
class TConditionalPlainRule final : public TConditionalFormatStandardDefRule {
public:
    TConditionalPlainRule(int32_t priority, bool stopIfTrue)
        : TConditionalFormatStandardDefRule(Kind, priority, stopIfTrue) {}
    ZV_CF_RULE_CLONES(TConditionalPlainRule)
};
using TConditionalUniqueValuesRule = TConditionalPlainRule<CfUniqueValues>;
using TConditionalDuplicateValuesRule = TConditionalPlainRule<CfDuplicateValues>;
using TConditionalContainsBlanksRule = TConditionalPlainRule<CfContainsBlanks>;
using TConditionalNotContainsBlanksRule = TConditionalPlainRule<CfNotContainsBlanks>;
using TConditionalContainsErrorsRule = TConditionalPlainRule<CfContainsErrors>;
using TConditionalNotContainsErrorsRule = TConditionalPlainRule<CfNotContainsErrors>;

class TConditionalBaseTextRule : public TConditionalFormatStandardDefRule {
public:
    // Texts compare case-sensitively.
    bool Equals(const TConditionalFormatRule& other) const override;
    std::u16string Text;

protected:
    TConditionalBaseTextRule(int32_t kind, std::u16string text, int32_t priority, bool stopIfTrue)
        : TConditionalFormatStandardDefRule(kind, priority, stopIfTrue), Text(std::move(text)) {}
};

template <int32_t Kind>
class TConditionalTextRule final : public TConditionalBaseTextRule {
public:
    TConditionalTextRule(std::u16string text, int32_t priority, bool stopIfTrue)
        : TConditionalBaseTextRule(Kind, std::move(text), priority, stopIfTrue) {}
    ZV_CF_RULE_CLONES(TConditionalTextRule)
};
using TConditionalContainsTextRule = TConditionalTextRule<CfContainsText>;
using TConditionalNotContainsTextRule = TConditionalTextRule<CfNotContainsText>;
using TConditionalBeginsWithTextRule = TConditionalTextRule<CfBeginsWith>;
using TConditionalEndsWithTextRule = TConditionalTextRule<CfEndsWith>;

class TConditionalTimePeriodRule final : public TConditionalFormatStandardDefRule {
public:
    TConditionalTimePeriodRule(int32_t period, int32_t priority, bool stopIfTrue)
        : TConditionalFormatStandardDefRule(CfTimePeriod, priority, stopIfTrue), Period(period) {}
    ZV_CF_RULE_CLONES(TConditionalTimePeriodRule)
    bool Equals(const TConditionalFormatRule& other) const override;
    int32_t Period;  // 0 today .. 9 nextWeek
};

class TConditionalAboveAverageRule final : public TConditionalFormatStandardDefRule {
public:
    TConditionalAboveAverageRule(bool below, bool includeEqual, int32_t stdDev, int32_t priority, bool stopIfTrue)
        : TConditionalFormatStandardDefRule(CfAboveAverage, priority, stopIfTrue), Below(below),
          IncludeEqual(includeEqual), StdDev(stdDev) {}
    ZV_CF_RULE_CLONES(TConditionalAboveAverageRule)
    bool Equals(const TConditionalFormatRule& other) const override;
    bool Below, IncludeEqual;
    int32_t StdDev;
};
#undef ZV_CF_RULE_CLONES

template <class TDef, int32_t Kind>
class TConditionalValuesRuleOf final : public TConditionalFormatValuesRule {
public:
    TConditionalValuesRuleOf(int32_t priority, bool stopIfTrue)
        : TConditionalFormatValuesRule(Kind, priority, stopIfTrue) {}
    IConditionalFormatRule Clone() const override { return std::make_shared<TConditionalValuesRuleOf>(*this); }
    IConditionalFormatRule CloneRule() const override
    {
        auto copy = std::make_shared<TConditionalValuesRuleOf>(*this);
        std::unique_ptr<TConditionalFormatDef> deep = Def->DeepClone();
        copy->Def.reset(static_cast<TDef*>(deep.release()));
        return copy;
    }
    const TConditionalFormatDef* GetDef() const override { return Def.get(); }
    TDef* GetDefinition() const { return Def.get(); }

    std::shared_ptr<TDef> Def = std::make_shared<TDef>();
};
using TConditionalColorScaleRule = TConditionalValuesRuleOf<TConditionalFormatDefColorScale, CfColorScale>;
using TConditionalDataBarRule = TConditionalValuesRuleOf<TConditionalFormatDefDataBar, CfDataBar>;
using TConditionalIconSetRule = TConditionalValuesRuleOf<TConditionalFormatDefIconSet, CfIconSet>;

// A sheet's conditional format: its rules in priority order and its ranges
// (1-based).
struct TConditionalFormat {
    std::vector<IConditionalFormatRule> Rules;
    std::vector<TXlsCellRange> Ranges;
    bool Pivot = false;

    static TConditionalFormat Create(std::vector<TXlsCellRange> ranges, std::vector<IConditionalFormatRule> rules,
                                     bool pivot)
    {
        return {std::move(rules), std::move(ranges), pivot};
    }
    void Clear() { *this = {}; }
    // The first failing validation code: ranges, rules, each range against
    // the sheet's bounds, each rule; 0 when valid.
    int32_t Validate() const;
};

// What a conditional format draws in one cell. The extent is the bar's box
// (left, top, right, bottom) as fractions of the cell's box.
struct TDataBarDrawInfo {
    bool Drawn = false;
    bool HideValue = false;
    std::array<double, 4> Extent = {0, 0, 0, 0};
    TUIColor FillColor, BorderColor, AxisColor;
    bool Gradient = false;
    bool RightToLeft = false;

    static TDataBarDrawInfo Create(bool drawn, bool hideValue, const std::array<double, 4>& extent,
                                   TUIColor fillColor, TUIColor borderColor, TUIColor axisColor, bool gradient,
                                   bool rightToLeft)
    {
        return {drawn, hideValue, extent, fillColor, borderColor, axisColor, gradient, rightToLeft};
    }
    void Clear() { *this = {}; }
};

struct TIconDrawInfo {
    bool HasIcon = false;
    bool HideValue = false;
    TConditionalFormatCustomIconDef CustomIcon;

    static TIconDrawInfo Create(bool hasIcon, TConditionalFormatCustomIconDef icon, bool hideValue)
    {
        return {hasIcon, hideValue, hasIcon ? icon : TConditionalFormatCustomIconDef{}};
    }
    void Clear() { *this = {}; }
};

} // namespace zv
