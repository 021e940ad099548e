/*
 * Gives conditional formats their validation, comparison, hashing and deep copying. Validate and
 * Equals both work downwards: from a format or rule to its definition, and from there to the lists
 * of thresholds and colors. A derived rule calls its base first, and the base's type check is what
 * permits the static_cast that follows. Hashes are built from fields that Equals also compares, so
 * a change to one needs a look at the other. Validation reports the first problem as a Cf code and
 * CfValid if it finds none.
 */
#include "model/ConditionalFormat.h"

#include <functional>

#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/ValueCompare.h"
#include "platform/Exception.h"

namespace zv {

namespace {

using valuecmp::HashCombine;

// Hashes the exact text, which suits the fields compared with == but not formulas, whose
// comparison ignores case.
size_t HashText(const std::u16string& text) { return std::hash<std::u16string>{}(text); }

// Two missing objects are equal; one missing is not.
template <class T>
bool SameOrBothMissing(const T* a, const T* b)
{
    if (!a || !b)
        return a == b;
    return a->Equals(*b);
}

// Case does not count, so =sum(a1) and =SUM(A1) are the same formula.
bool SameFormula(const std::u16string& a, const std::u16string& b) { return StrEquals(a, b, scCultureIgnoreCase); }

} // namespace

int32_t IconSetIconCount(int32_t iconSet)
{
    static const int8_t counts[] = {0, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 3, 3, 5};
    // The icon set number is the index, so the order of the entries matters. sizeof gives the
    // number of entries only because each is one byte. A number outside the table gives 0, which
    // TConditionalFormatDefIconSet::Validate can never match, as it compares with a threshold
    // count plus 1.
    return iconSet >= 0 && iconSet < static_cast<int32_t>(sizeof counts) ? counts[iconSet] : 0;
}

// --- Values and lists ------------------------------------------------------------

bool TConditionalFormatValueObject::Equals(const TConditionalFormatValueObject& other) const
{
    // Value is compared as text: "10" and "10.0" are different thresholds.
    return GreaterOrEqual == other.GreaterOrEqual && ValueType == other.ValueType && Value == other.Value;
}

size_t TConditionalFormatValueObject::GetHashCode() const
{
    return HashCombine(HashCombine(HashText(Value), static_cast<size_t>(ValueType)), GreaterOrEqual ? 1 : 0);
}

void TConditionalFormatValueList::Add(std::unique_ptr<TConditionalFormatValueObject> value)
{
    // Nulls are dropped here, because Get, Clone and GetHashCode dereference the items without a
    // check.
    if (value)
        items_.push_back(std::move(value));
}

const TConditionalFormatValueObject& TConditionalFormatValueList::Get(int32_t index) const
{
    // Indexes are 0-based. The reference returned belongs to the list and lasts no longer than the
    // item does.
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

std::unique_ptr<TConditionalFormatValueList> TConditionalFormatValueList::Clone() const
{
    auto copy = std::make_unique<TConditionalFormatValueList>();
    // Each item is cloned too, so the copy shares no threshold with this list.
    for (const auto& item : items_)
        copy->Add(item->Clone());
    return copy;
}

bool TConditionalFormatValueList::Equals(const TConditionalFormatValueList& other) const
{
    if (Count() != other.Count())
        return false;
    // Compares by position, so the same thresholds in another order make a different list. The
    // counts must be equal by now, or the index could run past the other list.
    for (size_t i = 0; i < items_.size(); ++i)
        if (!SameOrBothMissing(items_[i].get(), other.items_[i].get()))
            return false;
    return true;
}

size_t TConditionalFormatValueList::GetHashCode() const
{
    // Starting from the count lets lists of different lengths begin with different hashes.
    size_t h = items_.size();
    for (const auto& item : items_)
        h = HashCombine(h, item->GetHashCode());
    return h;
}

const TExcelColor& TConditionalFormatColorList::Get(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

bool TConditionalFormatColorList::Equals(const TConditionalFormatColorList& other) const
{
    if (Count() != other.Count())
        return false;
    // Order counts, as for the thresholds: color i belongs to value i in a color scale.
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].Equal(other.items_[i]))
            return false;
    return true;
}

size_t TConditionalFormatColorList::GetHashCode() const
{
    size_t h = items_.size();
    for (const TExcelColor& c : items_)
        h = HashCombine(h, c.GetHashCode());
    return h;
}

// Both lists exist from the start. The methods below dereference them without a check, so whoever
// replaces one must not set it to null.
TConditionalFormatValueAndColorList::TConditionalFormatValueAndColorList()
    : Values(std::make_shared<TConditionalFormatValueList>()), Colors(std::make_shared<TConditionalFormatColorList>())
{
}

std::unique_ptr<TConditionalFormatValueAndColorList> TConditionalFormatValueAndColorList::Clone() const
{
    // Copies the shared pointers, not the lists: a threshold added through the clone shows up in
    // the original too. DeepClone gives the copy lists of its own.
    return std::make_unique<TConditionalFormatValueAndColorList>(*this);
}

std::unique_ptr<TConditionalFormatValueAndColorList> TConditionalFormatValueAndColorList::DeepClone() const
{
    auto copy = std::make_unique<TConditionalFormatValueAndColorList>();
    copy->Values = Values->Clone();
    copy->Colors = Colors->Clone();
    return copy;
}

bool TConditionalFormatValueAndColorList::Equals(const TConditionalFormatValueAndColorList& other) const
{
    return Values->Equals(*other.Values) && Colors->Equals(*other.Colors);
}

size_t TConditionalFormatValueAndColorList::GetHashCode() const
{
    return HashCombine(Values->GetHashCode(), Colors->GetHashCode());
}

// --- Definitions ------------------------------------------------------------------

bool TConditionalFormatDefStandard::HasFontChanges() const
{
    return FontSize || FontColor || FontStyle || FontStrikeOut || FontScript || FontUnderline;
}

// Compares the flags first and then only the values whose flag is on. With FontSize off in both, a
// Size20 of 200 and one of 240 do not make the definitions differ.
bool TConditionalFormatDefStandard::Equals(const TConditionalFormatDef& other) const
{
    // Gives null for another kind of definition, which is then simply unequal.
    const auto* o = dynamic_cast<const TConditionalFormatDefStandard*>(&other);
    if (!o)
        return false;
    if (FontSize != o->FontSize || FontColor != o->FontColor || FontStyle != o->FontStyle ||
        FontStrikeOut != o->FontStrikeOut || FontScript != o->FontScript || FontUnderline != o->FontUnderline)
        return false;
    if (FontSize && Size20 != o->Size20)
        return false;
    if (FontColor && !Color.Equal(o->Color))
        return false;
    // One Style serves three flags, so it is compared as a whole as soon as one of them is on.
    if ((FontStyle || FontStrikeOut || FontScript) && !(Style == o->Style))
        return false;
    if (FontUnderline && Underline != o->Underline)
        return false;
    if (HasNumberFormat != o->HasNumberFormat || (HasNumberFormat && NumberFormat != o->NumberFormat))
        return false;
    if (FillPattern != o->FillPattern || FillForeground != o->FillForeground || FillBackground != o->FillBackground)
        return false;
    // Fill has no condition here, and GetHashCode includes it without one as well.
    if (!Fill.Equal(o->Fill))
        return false;
    if (BorderLeft != o->BorderLeft || BorderTop != o->BorderTop || BorderRight != o->BorderRight ||
        BorderBottom != o->BorderBottom)
        return false;
    // The border flags are known to match at this point, so testing this object's flags is enough.
    return (!BorderLeft || Left.Equal(o->Left)) && (!BorderTop || Top.Equal(o->Top)) &&
           (!BorderRight || Right.Equal(o->Right)) && (!BorderBottom || Bottom.Equal(o->Bottom));
}

size_t TConditionalFormatDefStandard::GetHashCode() const
{
    // Each flag has its own bit: FontSize with HasNumberFormat gives 1 | 64 = 65. The values that
    // follow are added under the same conditions as in Equals; hashing a value whose flag is off
    // would give equal definitions different hashes. The fill and border flags are not in the
    // start value, which can only make unequal definitions collide.
    size_t h = (FontSize ? 1 : 0) | (FontColor ? 2 : 0) | (FontStyle ? 4 : 0) | (FontStrikeOut ? 8 : 0) |
               (FontScript ? 16 : 0) | (FontUnderline ? 32 : 0) | (HasNumberFormat ? 64 : 0);
    if (FontSize)
        h = HashCombine(h, static_cast<size_t>(Size20));
    if (FontColor)
        h = HashCombine(h, Color.GetHashCode());
    if (FontStyle || FontStrikeOut || FontScript)
        h = HashCombine(h, Style.Bits());
    if (FontUnderline)
        h = HashCombine(h, static_cast<size_t>(Underline));
    if (HasNumberFormat)
        h = HashCombine(h, HashText(NumberFormat));
    h = HashCombine(h, Fill.GetHashCode());
    if (BorderLeft)
        h = HashCombine(h, Left.GetHashCode());
    if (BorderTop)
        h = HashCombine(h, Top.GetHashCode());
    if (BorderRight)
        h = HashCombine(h, Right.GetHashCode());
    if (BorderBottom)
        h = HashCombine(h, Bottom.GetHashCode());
    return h;
}

std::unique_ptr<TConditionalFormatDef> TConditionalFormatDefColorScale::DeepClone() const
{
    auto copy = std::make_unique<TConditionalFormatDefColorScale>();
    // The copy starts from a new object and not from *this, so a field added to this class has to
    // be copied here by hand.
    copy->List = List->DeepClone();
    return copy;
}

int32_t TConditionalFormatDefColorScale::Validate() const
{
    // A scale needs at least two thresholds and one color for each. One value gives
    // CfTooFewThresholds whatever the colors; two values with three colors give
    // CfColorCountMismatch.
    if (List->Values->Count() < 2)
        return CfTooFewThresholds;
    if (List->Colors->Count() != List->Values->Count())
        return CfColorCountMismatch;
    return CfValid;
}

bool TConditionalFormatDefColorScale::Equals(const TConditionalFormatDef& other) const
{
    const auto* o = dynamic_cast<const TConditionalFormatDefColorScale*>(&other);
    return o && List->Equals(*o->List);
}

size_t TConditionalFormatDefColorScale::GetHashCode() const { return List->GetHashCode(); }

std::unique_ptr<TConditionalFormatDef> TConditionalFormatDefDataBar::DeepClone() const
{
    // Copying *this takes over the plain fields but leaves the pointers on the original's objects,
    // so each is then replaced by a clone. Minimum and Maximum may be null and stay null; Colors
    // must be set.
    auto copy = std::make_unique<TConditionalFormatDefDataBar>(*this);
    if (Minimum)
        copy->Minimum = Minimum->Clone();
    if (Maximum)
        copy->Maximum = Maximum->Clone();
    copy->Colors = Colors->Clone();
    return copy;
}

bool TConditionalFormatDefDataBar::Equals(const TConditionalFormatDef& other) const
{
    const auto* o = dynamic_cast<const TConditionalFormatDefDataBar*>(&other);
    // A missing end equals only a missing end.
    return o && SameOrBothMissing(Minimum.get(), o->Minimum.get()) &&
           SameOrBothMissing(Maximum.get(), o->Maximum.get()) && MinimumLength == o->MinimumLength &&
           MaximumLength == o->MaximumLength && ShowValue == o->ShowValue;
}

size_t TConditionalFormatDefDataBar::GetHashCode() const
{
    size_t h = HashCombine(static_cast<size_t>(MinimumLength), static_cast<size_t>(MaximumLength));
    h = HashCombine(h, ShowValue ? 1 : 0);
    // A missing end adds nothing to the hash, in step with Equals, where two missing ends are
    // equal.
    if (Minimum)
        h = HashCombine(h, Minimum->GetHashCode());
    if (Maximum)
        h = HashCombine(h, Maximum->GetHashCode());
    return h;
}

std::unique_ptr<TConditionalFormatDef> TConditionalFormatDefIconSet::DeepClone() const
{
    auto copy = std::make_unique<TConditionalFormatDefIconSet>(*this);
    copy->Thresholds = Thresholds->Clone();
    // Without custom icons the pointer stays null; otherwise the copy gets a vector of its own.
    if (CustomIcons)
        copy->CustomIcons = std::make_shared<std::vector<TConditionalFormatCustomIconDef>>(*CustomIcons);
    return copy;
}

int32_t TConditionalFormatDefIconSet::Validate() const
{
    if (IconSet == 0)
        return CfNoIconSet;
    // Thresholds separate the icons, so there is one fewer of them: a set of 3 icons needs 2. An
    // unknown set number has 0 icons and always ends here, as the right side is at least 1.
    if (IconSetIconCount(IconSet) != Thresholds->Count() + 1)
        return CfWrongIconCount;
    return CfValid;
}

bool TConditionalFormatDefIconSet::Equals(const TConditionalFormatDef& other) const
{
    const auto* o = dynamic_cast<const TConditionalFormatDefIconSet*>(&other);
    return o && Thresholds->Equals(*o->Thresholds) && IconSet == o->IconSet && Reverse == o->Reverse &&
           ShowValue == o->ShowValue;
}

size_t TConditionalFormatDefIconSet::GetHashCode() const
{
    size_t h = HashCombine(Thresholds->GetHashCode(), static_cast<size_t>(IconSet));
    // The two flags take separate bits, so their four combinations give 0 to 3.
    return HashCombine(h, (Reverse ? 1 : 0) | (ShowValue ? 2 : 0));
}

// --- Rules ----------------------------------------------------------------------------

bool TConditionalFormatRule::Equals(const TConditionalFormatRule& other) const
{
    // The typeid test demands the same class on both sides, which the overrides rely on when they
    // cast other to their own type. Rules that differ only in Priority are not equal.
    return typeid(*this) == typeid(other) && kind_ == other.kind_ && Priority == other.Priority &&
           StopIfTrue == other.StopIfTrue;
}

int32_t TConditionalFormatStandardDefRule::Validate() const
{
    const int32_t code = TConditionalFormatRule::Validate();
    if (code != CfValid)
        return code;
    // A rule without a definition is valid.
    return Def ? Def->Validate() : CfValid;
}

bool TConditionalFormatStandardDefRule::Equals(const TConditionalFormatRule& other) const
{
    if (!TConditionalFormatRule::Equals(other))
        return false;
    const auto& o = static_cast<const TConditionalFormatStandardDefRule&>(other);
    // The explicit template argument compares both sides as TConditionalFormatDef; their own
    // Equals then tells different kinds of definition apart.
    return SameOrBothMissing<TConditionalFormatDef>(Def.get(), o.Def.get());
}

int32_t TConditionalFormatValuesRule::Validate() const
{
    const int32_t code = TConditionalFormatRule::Validate();
    if (code != CfValid)
        return code;
    // The definition comes from GetDef and not from a field here. It may be null, which is valid.
    const TConditionalFormatDef* def = GetDef();
    return def ? def->Validate() : CfValid;
}

bool TConditionalFormatValuesRule::Equals(const TConditionalFormatRule& other) const
{
    if (!TConditionalFormatRule::Equals(other))
        return false;
    const auto& o = static_cast<const TConditionalFormatValuesRule&>(other);
    return SameFormula(Formula, o.Formula) && SameOrBothMissing(GetDef(), o.GetDef());
}

bool TConditionalExpressionRule::Equals(const TConditionalFormatRule& other) const
{
    // The order of the && matters: the cast on the right is reached only once the base has found
    // both rules to be of one class.
    return TConditionalFormatStandardDefRule::Equals(other) &&
           SameFormula(Formula, static_cast<const TConditionalExpressionRule&>(other).Formula);
}

bool TConditionalCellIsRule::Equals(const TConditionalFormatRule& other) const
{
    if (!TConditionalFormatStandardDefRule::Equals(other))
        return false;
    const auto& o = static_cast<const TConditionalCellIsRule&>(other);
    // Formula2 is compared whatever the Operator, so two rules with a different Formula2 are never
    // equal.
    return Operator == o.Operator && SameFormula(Formula1, o.Formula1) && SameFormula(Formula2, o.Formula2);
}

bool TConditionalTopNRule::Equals(const TConditionalFormatRule& other) const
{
    if (!TConditionalFormatStandardDefRule::Equals(other))
        return false;
    const auto& o = static_cast<const TConditionalTopNRule&>(other);
    return Rank == o.Rank && Bottom == o.Bottom && Percent == o.Percent;
}

bool TConditionalBaseTextRule::Equals(const TConditionalFormatRule& other) const
{
    return TConditionalFormatStandardDefRule::Equals(other) &&
           Text == static_cast<const TConditionalBaseTextRule&>(other).Text;
}

bool TConditionalTimePeriodRule::Equals(const TConditionalFormatRule& other) const
{
    return TConditionalFormatStandardDefRule::Equals(other) &&
           Period == static_cast<const TConditionalTimePeriodRule&>(other).Period;
}

bool TConditionalAboveAverageRule::Equals(const TConditionalFormatRule& other) const
{
    if (!TConditionalFormatStandardDefRule::Equals(other))
        return false;
    const auto& o = static_cast<const TConditionalAboveAverageRule&>(other);
    return Below == o.Below && IncludeEqual == o.IncludeEqual && StdDev == o.StdDev;
}

// --- The conditional format -------------------------------------------------------------

int32_t TConditionalFormat::Validate() const
{
    // The order of the checks decides which code is returned when several things are wrong: ranges
    // come before rules, and rows before columns within a range.
    if (Ranges.empty())
        return CfNoRanges;
    if (Rules.empty())
        return CfNoRules;
    for (const TXlsCellRange& r : Ranges) {
        if (r.Top < 1)
            return CfTopBelow1;
        // Ranges are 1-based while MaxRow() is the last 0-based row, hence the + 1; the columns
        // work the same way.
        if (r.Bottom > MaxRow() + 1)
            return CfBottomBeyondSheet;
        // With Top at least 1 and Bottom within the sheet, this also bounds the other two: Bottom
        // is at least 1 and Top within the sheet. A range from row 5 to row 3 gives
        // CfBottomAboveTop.
        if (r.Bottom < r.Top)
            return CfBottomAboveTop;
        if (r.Left < 1)
            return CfLeftBelow1;
        if (r.Right > MaxColumn() + 1)
            return CfRightBeyondSheet;
        if (r.Right < r.Left)
            return CfRightLeftOfLeft;
    }
    for (const IConditionalFormatRule& rule : Rules) {
        // An empty entry in the list gives the same code as having no rules.
        const int32_t code = rule ? rule->Validate() : CfNoRules;
        if (code != CfValid)
            return code;
    }
    return CfValid;
}

} // namespace zv
