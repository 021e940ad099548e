/*
 * Evaluates, copies and compares shape geometries, whose coordinates and angles are guides:
 * optionally named values, each computed by a formula from other guides. Evaluation recurses from
 * guide to formula to argument guides, carrying the rectangle, a depth that bounds the recursion
 * and a pass number under which guides keep their results. ResolveWith builds a new geometry with
 * adjust values replaced, and the CloneInto methods rebind named references to the guides the new
 * geometry already holds, so the order of copying matters. Equality and hashing follow the same
 * structure and treat a formula's named arguments as references by name.
 */
#include "drawingmodel/geometry/ShapeGeom.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "core/NumberConversions.h"
#include "core/ValueCompare.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// Spelling and argument count of one formula operator. The row number in kOps is the numeric value
// of TShapeFormulaOp, so the rows and the enum must keep the same order.
struct TOpInfo {
    const char16_t* Text;
    int32_t Args;
};

constexpr TOpInfo kOps[] = {
    {u"*/", 3}, {u"+-", 3}, {u"+/", 3}, {u"?:", 3}, {u"abs", 1}, {u"at2", 2}, {u"cat2", 3}, {u"cos", 2},
    {u"max", 2}, {u"min", 2}, {u"mod", 3}, {u"pin", 3}, {u"sat2", 3}, {u"sin", 2}, {u"sqrt", 1}, {u"tan", 2},
};

// Indexed by the numeric value of TShapePresetKind: FindBuiltInGuide casts the index to a kind and
// ToText casts back. The order must follow the enum, and kPresetCount must match the number of
// names.
constexpr const char16_t* kPresetFormulaNames[] = {u"cd", u"b", u"h",  u"hc", u"hd", u"l", u"ls",
                                            u"r",  u"ss", u"ssd", u"t", u"vc", u"w", u"wd"};
constexpr int32_t kPresetCount = 14;

using valuecmp::HashCombine;

// A null guide stays null in the copy, so optional parts of a geometry remain absent.
IShapeGuide CloneGuide(const IShapeGuide& guide, TShapeGeom& target)
{
    return guide ? guide->CloneInto(target) : nullptr;
}

size_t TextHash(const std::u16string& text) { return std::hash<std::u16string>{}(text); }

// A formula's named argument is a reference to that guide: its name says
// which, and the guide itself is compared where the geometry lists it.
bool ArgumentsEqual(const IShapeGuide& a, const IShapeGuide& b)
{
    // Comparing names is enough here and keeps the comparison from descending again through the
    // whole chain of guides behind each argument. If just one of the two has a name, the result is
    // false either way.
    if (a && b && !a->GetName().empty())
        return a->GetName() == b->GetName();
    return GuidesEqual(a, b);
}

// Must follow ArgumentsEqual: a named argument counts by its name alone. Hashing its formula as
// well would give different hashes to formulas that compare equal.
size_t ArgumentHash(const IShapeGuide& g)
{
    return g && !g->GetName().empty() ? TextHash(g->GetName()) : GuideHash(g);
}

// The four-iterator form of std::equal also checks the lengths, so lists of different size are
// unequal and neither is read past its end.
template <class T>
bool ItemsEqual(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return x.SameAs(y); });
}

// The size goes in before the items, so that lists hashed one after another, such as handles and
// connections, keep their boundary: moving an item between them changes the input of the hash.
template <class T>
size_t ItemsHash(size_t seed, const std::vector<T>& items)
{
    seed = HashCombine(seed, items.size());
    for (const T& item : items)
        seed = HashCombine(seed, item.GetHashCode());
    return seed;
}

} // namespace

// Numbers start at 1, which leaves 0 for an evaluation that must not reuse cached values. The
// counter is atomic, so threads asking at the same time get different passes.
uint64_t NewShapeEvaluationPass()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

std::u16string_view ShapeFormulaOperator(TShapeFormulaOp op) { return kOps[static_cast<int>(op)].Text; }
int32_t ShapeFormulaArgCount(TShapeFormulaOp op) { return kOps[static_cast<int>(op)].Args; }

// Exact, case-sensitive match. On failure op keeps the value the caller gave it.
bool FindShapeFormulaOp(std::u16string_view text, TShapeFormulaOp& op)
{
    for (size_t i = 0; i < std::size(kOps); ++i)
        if (text == kOps[i].Text) {
            op = static_cast<TShapeFormulaOp>(i);
            return true;
        }
    return false;
}

// Angles are counted in 60000ths of a degree: 5400000 / 180 * pi / 60000 is pi / 2, a right angle.
// RadiansToAngle is the inverse.
double AngleToRadians(double angle) { return angle / 180 * std::numbers::pi / 60000; }
double RadiansToAngle(double radians) { return radians * 180 / std::numbers::pi * 60000; }

// --- Formulas ------------------------------------------------------------------------

double TShapeFormula::Evaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass) const
{
    // Each formula on the way down adds one level, so a chain of references that is too long, or
    // that leads back to itself, ends in 0 instead of exhausting the stack.
    if (depth > TShapeGuide::MaxDepth)
        return 0;
    const double v = DoEvaluate(depth + 1, rect, pass);
    // The operators divide and take roots without checks because this line catches the outcome: 5
    // * 2 / 0 is infinite and the root of -1 is NaN, and both become 0 before another formula can
    // use them.
    return std::isfinite(v) ? v : 0;
}

double TShapeOpFormula::DoEvaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass) const
{
    // Missing or null arguments count as 0 and arguments after the third are ignored, so the
    // switch can read x, y and z for each operator.
    double a[3] = {0, 0, 0};
    for (size_t i = 0; i < Args.size() && i < 3; ++i)
        a[i] = Args[i] ? Args[i]->Evaluate(depth, rect, pass) : 0;
    const double x = a[0], y = a[1], z = a[2];
    // The argument order differs between operators. Pin takes the lower limit, the value and the
    // upper limit: 0, 150, 100 gives 100. ArcTan takes the horizontal part first, and 1, 1 gives
    // 2700000 (45 degrees). CosArcTan and SinArcTan scale x by the direction of (y, z): 10, 3, 4
    // gives 6 and 8. Mod is the length of a three-part vector: 2, 3, 6 gives 7. IfElse picks z for
    // zero as well as for negative x.
    switch (Op) {
    case TShapeFormulaOp::MulDiv: return x * y / z;
    case TShapeFormulaOp::AddSub: return x + y - z;
    case TShapeFormulaOp::AddDiv: return (x + y) / z;
    case TShapeFormulaOp::IfElse: return x > 0 ? y : z;
    case TShapeFormulaOp::Abs: return std::abs(x);
    case TShapeFormulaOp::ArcTan: return RadiansToAngle(std::atan2(y, x));
    case TShapeFormulaOp::CosArcTan: return x * std::cos(std::atan2(z, y));
    case TShapeFormulaOp::Cos: return x * std::cos(AngleToRadians(y));
    case TShapeFormulaOp::Max: return std::max(x, y);
    case TShapeFormulaOp::Min: return std::min(x, y);
    case TShapeFormulaOp::Mod: return std::sqrt(x * x + y * y + z * z);
    case TShapeFormulaOp::Pin: return y < x ? x : y > z ? z : y;
    case TShapeFormulaOp::SinArcTan: return x * std::sin(std::atan2(z, y));
    case TShapeFormulaOp::Sin: return x * std::sin(AngleToRadians(y));
    case TShapeFormulaOp::Sqrt: return std::sqrt(x);
    case TShapeFormulaOp::Tan: return x * std::tan(AngleToRadians(y));
    }
    return 0;
}

// Arguments separated by spaces, a named guide by its name and an unnamed one by its number, as
// NameOrValue gives them.
std::u16string TShapeOpFormula::ArgumentsText() const
{
    std::u16string text;
    for (const IShapeGuide& g : Args) {
        if (!text.empty())
            text += u' ';
        if (g)
            text += g->NameOrValue();
    }
    return text;
}

// A named argument becomes the target's own guide of that name if the target already holds it. The
// target therefore has to receive the guides a formula refers to before the formula is cloned.
std::unique_ptr<TShapeFormula> TShapeOpFormula::CloneInto(TShapeGeom& target) const
{
    std::vector<IShapeGuide> args;
    for (const IShapeGuide& g : Args)
        args.push_back(CloneGuide(g, target));
    return std::make_unique<TShapeOpFormula>(Op, std::move(args));
}

// The cast makes formulas of different classes unequal, even where they would evaluate to the same
// number. Argument order counts too.
bool TShapeOpFormula::SameAs(const TShapeFormula& other) const
{
    const auto* o = dynamic_cast<const TShapeOpFormula*>(&other);
    if (!o || o->Op != Op || o->Args.size() != Args.size())
        return false;
    for (size_t i = 0; i < Args.size(); ++i)
        if (!ArgumentsEqual(Args[i], o->Args[i]))
            return false;
    return true;
}

size_t TShapeOpFormula::GetHashCode() const
{
    size_t h = static_cast<size_t>(Op);
    for (const IShapeGuide& g : Args)
        h = HashCombine(h, ArgumentHash(g));
    return h;
}

// Writes out each argument with its whole definition, nested guides included, whereas
// ArgumentsText gives just names or values.
std::u16string TShapeOpFormula::ToText() const
{
    std::u16string text = u"{";
    for (size_t i = 0; i < Args.size(); ++i) {
        if (i)
            text += u", ";
        if (Args[i])
            text += Args[i]->ToText();
    }
    return text + u"}";
}

std::u16string TShapeVal::ArgumentsText() const { return FloatToStrInvariant(Value); }

bool TShapeVal::SameAs(const TShapeFormula& other) const
{
    const auto* o = dynamic_cast<const TShapeVal*>(&other);
    return o && o->Value == Value;
}

size_t TShapeVal::GetHashCode() const { return static_cast<size_t>(HashDouble(Value)); }

bool TShapeUndefFormula::SameAs(const TShapeFormula& other) const
{
    const auto* o = dynamic_cast<const TShapeUndefFormula*>(&other);
    return o && o->Text == Text;
}

size_t TShapeUndefFormula::GetHashCode() const { return TextHash(Text); }

// A built-in formula has no operator and no argument list to write, so asking for either raises an
// internal error. Callers have to use the guide's name, or ToText.
std::u16string TShapePresetFormula::OperatorName() const { RaiseZuraVezError(ZvErr::InternalError); }
std::u16string TShapePresetFormula::ArgumentsText() const { RaiseZuraVezError(ZvErr::InternalError); }

bool TShapePresetFormula::SameAs(const TShapeFormula& other) const
{
    const auto* o = dynamic_cast<const TShapePresetFormula*>(&other);
    return o && o->Kind == Kind && o->Multiplier == Multiplier && o->Divisor == Divisor;
}

size_t TShapePresetFormula::GetHashCode() const
{
    return HashCombine(HashCombine(static_cast<size_t>(Kind), HashDouble(Multiplier)), HashDouble(Divisor));
}

// Both numbers are written even when they are 1, so the text differs from the short name under
// which the guide is looked up.
std::u16string TShapePresetFormula::ToText() const
{
    return FloatToStrInvariant(Multiplier) + kPresetFormulaNames[static_cast<int>(Kind)] + FloatToStrInvariant(Divisor);
}

// Values are relative to the rectangle's top left corner, which is why l and t are 0, r equals the
// width and b the height; EvaluateX and EvaluateY add the offset later. For a 200 by 100
// rectangle, wd2 is 200 * 1 / 2 = 100 and vc is 50. The value of cd is a full turn in 60000ths of
// a degree, so cd4 is 5400000. A divisor of 0 ends as 0 in TShapeFormula::Evaluate.
double TShapePresetFormula::DoEvaluate(int32_t, const TDrawingRelativeRect& rect, uint64_t) const
{
    const double w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    double v = 0;
    switch (Kind) {
    case TShapePresetKind::cd: v = 21600000; break;
    case TShapePresetKind::b:
    case TShapePresetKind::h:
    case TShapePresetKind::hd: v = h; break;
    case TShapePresetKind::hc: v = w / 2; break;
    case TShapePresetKind::l:
    case TShapePresetKind::t: v = 0; break;
    case TShapePresetKind::ls: v = std::max(w, h); break;
    case TShapePresetKind::r:
    case TShapePresetKind::w:
    case TShapePresetKind::wd: v = w; break;
    case TShapePresetKind::ss:
    case TShapePresetKind::ssd: v = std::min(w, h); break;
    case TShapePresetKind::vc: v = h / 2; break;
    }
    return v * Multiplier / Divisor;
}

// --- Guides ----------------------------------------------------------------------------

double TShapeGuide::Evaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass)
{
    // The cached value is tied to the pass alone, not to the rectangle. One pass must therefore
    // keep to one rectangle, and a new size needs a new pass number, or old values come back.
    if (pass_ == pass && pass != 0)
        return value_;
    const double v = formula_ ? formula_->Evaluate(depth, rect, pass) : 0;
    // Built-in guides are shared by every geometry and thread: never cached.
    if (!dynamic_cast<const TShapePresetFormula*>(formula_.get()))
        SetCachedValue(pass, v);
    return v;
}

// For lengths: scales by numerator / denominator, where a denominator of 0 means no scaling, and
// adds no offset. The result is then divided by 12700.
double TShapeGuide::EvaluateScaled(const TDrawingRelativeRect& rect, uint64_t pass, double numerator,
                                   double denominator)
{
    double v = Evaluate(rect, pass);
    if (denominator != 0)
        v = v * numerator / denominator;
    return v / 12700;
}

// Maps a horizontal path coordinate into the rectangle; a path width of 0 means the value is
// already in the rectangle's units. With Left 12700, Right 38100 and a path width of 100, the
// value 50 becomes 50 * 25400 / 100 = 12700, plus Left 25400, divided by 12700 gives 2. Left is
// added after scaling, since it is not in path units.
double TShapeGuide::EvaluateX(const TDrawingRelativeRect& rect, uint64_t pass, double pathWidth)
{
    double v = Evaluate(rect, pass);
    if (pathWidth != 0)
        v = v * (rect.Right - rect.Left) / pathWidth;
    return (v + rect.Left) / 12700;
}

double TShapeGuide::EvaluateY(const TDrawingRelativeRect& rect, uint64_t pass, double pathHeight)
{
    double v = Evaluate(rect, pass);
    if (pathHeight != 0)
        v = v * (rect.Bottom - rect.Top) / pathHeight;
    return (v + rect.Top) / 12700;
}

std::u16string TShapeGuide::NameOrValue()
{
    if (!name_.empty())
        return name_;
    // A fresh pass keeps a value cached for some other rectangle from showing up in the text.
    return FloatToStrInvariant(Evaluate(TDrawingRelativeRect::Empty(), NewShapeEvaluationPass()));
}

// Returns the target's guide when it already holds one of this name, so references stay shared and
// an adjust value replaced in the target takes effect in the formulas that name it. Built-ins are
// left out of this search. Otherwise a new guide is made, with its formula cloned by the same
// rule.
IShapeGuide TShapeGuide::CloneInto(TShapeGeom& target) const
{
    if (!name_.empty())
        if (IShapeGuide held = target.FindGuide(name_, false))
            return held;
    return std::make_shared<TShapeGuide>(name_, formula_ ? formula_->CloneInto(target) : nullptr);
}

// Two null guides are equal, and a null guide never equals an existing one.
bool GuidesEqual(const IShapeGuide& a, const IShapeGuide& b)
{
    if (!a || !b)
        return a == b;
    return a->Equals(*b);
}

size_t GuideHash(const IShapeGuide& guide) { return guide ? guide->GetHashCode() : 0; }

bool TShapeGuide::Equals(const TRefCountObject& other) const
{
    const auto* o = dynamic_cast<const TShapeGuide*>(&other);
    if (!o || o->name_ != name_)
        return false;
    // Each guide owns its formula, so this pointer comparison is true just when both have none.
    if (!formula_ || !o->formula_)
        return formula_ == o->formula_;
    return formula_->SameAs(*o->formula_);
}

size_t TShapeGuide::GetHashCode() const
{
    return HashCombine(TextHash(name_), formula_ ? formula_->GetHashCode() : 0);
}

std::u16string TShapeGuide::ToText() const
{
    return u"[" + name_ + u": (" + (formula_ ? formula_->ToText() : std::u16string()) + u")] ";
}

// Reads a name as optional sign, digits, base name, digits: multiplier, kind and divisor. "-3cd4"
// gives -3, cd and 4, which evaluates to -16200000. An unknown base name, or a name of digits
// alone, gives null.
IShapeGuide FindBuiltInGuide(std::u16string_view name)
{
    // Built once and returned to every caller that asks for a plain name, so these guide objects
    // are shared between geometries.
    static const std::vector<IShapeGuide> base = [] {
        std::vector<IShapeGuide> list;
        for (int32_t i = 0; i < kPresetCount; ++i)
            list.push_back(std::make_shared<TShapeGuide>(
                kPresetFormulaNames[i], std::make_unique<TShapePresetFormula>(static_cast<TShapePresetKind>(i), 1, 1)));
        return list;
    }();
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t start = 0;
    if (start < name.size() && (name[0] == u'-' || name[0] == u'+'))
        ++start;
    size_t digitsEnd = start;
    while (digitsEnd < name.size() && isDigit(name[digitsEnd]))
        ++digitsEnd;
    size_t tail = name.size();
    // The scan from the end stops at digitsEnd, so a name made of digits alone leaves an empty
    // base name instead of having its digits counted twice.
    while (tail > digitsEnd && isDigit(name[tail - 1]))
        --tail;
    const std::u16string_view baseName = name.substr(digitsEnd, tail - digitsEnd);
    if (baseName.empty())
        return nullptr;
    int32_t kind = -1;
    for (int32_t i = 0; i < kPresetCount; ++i)
        if (baseName == kPresetFormulaNames[i])
            kind = i;
    if (kind < 0)
        return nullptr;
    // Long digit runs saturate instead of overflowing.
    auto number = [](std::u16string_view digits) {
        double v = 0;
        for (char16_t c : digits)
            v = std::min(v * 10 + (c - u'0'), 1e18);
        return v;
    };
    double multiplier = digitsEnd > start ? number(name.substr(start, digitsEnd - start)) : 1;
    if (start > 0 && name[0] == u'-')
        multiplier = -multiplier;
    const double divisor = tail < name.size() ? number(name.substr(tail)) : 1;
    // "w" and "1w" both return the shared guide named "w". A signed name such as "+w" gets its own
    // guide, which keeps the name as written. Guides made below are new on each call: two lookups
    // of "wd2" give separate objects that compare equal.
    if (multiplier == 1 && divisor == 1 && start == 0)
        return base[static_cast<size_t>(kind)];
    return std::make_shared<TShapeGuide>(
        std::u16string(name),
        std::make_unique<TShapePresetFormula>(static_cast<TShapePresetKind>(kind), multiplier, divisor));
}

// The index goes first, as it holds references too. The guides are then released from the last to
// the first: where guides refer to earlier ones, those are still held by the list, so a long chain
// does not unwind in one deep recursion of destructors.
TShapeGuideList::~TShapeGuideList()
{
    byName_.clear();
    while (!items_.empty())
        items_.pop_back();
}

// When a name is added twice, both guides stay in the list but Find returns the later one. Null
// and unnamed guides keep their position and can be reached by index only. The index entry is made
// before the guide is moved away.
void TShapeGuideList::Add(IShapeGuide guide)
{
    if (guide && !guide->GetName().empty())
        byName_[guide->GetName()] = guide;
    items_.push_back(std::move(guide));
}

IShapeGuide TShapeGuideList::Find(std::u16string_view name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const IShapeGuide& TShapeGuideList::Item(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

bool TShapeGuideList::SameAs(const TShapeGuideList& other) const
{
    if (items_.size() != other.items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!GuidesEqual(items_[i], other.items_[i]))
            return false;
    return true;
}

size_t TShapeGuideList::GetHashCode() const
{
    size_t h = items_.size();
    for (const IShapeGuide& g : items_)
        h = HashCombine(h, GuideHash(g));
    return h;
}

// --- Geometry parts ----------------------------------------------------------------------

TShapePoint TShapePoint::CloneInto(TShapeGeom& target) const { return {CloneGuide(X, target), CloneGuide(Y, target)}; }

size_t TShapePoint::GetHashCode() const { return HashCombine(GuideHash(X), GuideHash(Y)); }

TShapeAction TShapeAction::CloneInto(TShapeGeom& target) const
{
    TShapeAction copy;
    copy.Kind = Kind;
    for (const TShapePoint& p : Points)
        copy.Points.push_back(p.CloneInto(target));
    copy.HR = CloneGuide(HR, target);
    copy.WR = CloneGuide(WR, target);
    copy.StartAngle = CloneGuide(StartAngle, target);
    copy.SwingAngle = CloneGuide(SwingAngle, target);
    return copy;
}

bool TShapeAction::SameAs(const TShapeAction& o) const
{
    return Kind == o.Kind && ItemsEqual(Points, o.Points) && GuidesEqual(HR, o.HR) && GuidesEqual(WR, o.WR) &&
           GuidesEqual(StartAngle, o.StartAngle) && GuidesEqual(SwingAngle, o.SwingAngle);
}

// A missing guide contributes 0 instead of being skipped, so the same guide in a different slot
// feeds the hash differently.
size_t TShapeAction::GetHashCode() const
{
    size_t h = ItemsHash(static_cast<size_t>(Kind), Points);
    for (const IShapeGuide* g : {&HR, &WR, &StartAngle, &SwingAngle})
        h = HashCombine(h, GuideHash(*g));
    return h;
}

TShapePath TShapePath::CloneInto(TShapeGeom& target) const
{
    TShapePath copy;
    copy.ExtrusionOk = ExtrusionOk;
    copy.Fill = Fill;
    copy.Stroke = Stroke;
    copy.Width = Width;
    copy.Height = Height;
    for (const TShapeAction& a : Actions)
        copy.Actions.push_back(a.CloneInto(target));
    return copy;
}

bool TShapePath::SameAs(const TShapePath& o) const
{
    return ExtrusionOk == o.ExtrusionOk && Fill == o.Fill && Stroke == o.Stroke && Width == o.Width &&
           Height == o.Height && ItemsEqual(Actions, o.Actions);
}

size_t TShapePath::GetHashCode() const
{
    // The two flags take bits 0 and 1, and Fill starts at bit 2, so they do not overlap: both
    // flags set with a Fill of 1 give 1 | 2 | 4 = 7.
    size_t h = static_cast<size_t>(ExtrusionOk) | static_cast<size_t>(Stroke) << 1 | static_cast<size_t>(Fill) << 2;
    h = HashCombine(HashCombine(h, static_cast<size_t>(Width)), static_cast<size_t>(Height));
    return ItemsHash(h, Actions);
}

TShapeAdjustHandle TShapeAdjustHandle::CloneInto(TShapeGeom& target) const
{
    TShapeAdjustHandle copy;
    copy.Polar = Polar;
    copy.Position = Position.CloneInto(target);
    // All six slots are copied by position, empty ones included, because the comparison and the
    // hash go by slot.
    for (int i = 0; i < 6; ++i)
        copy.Guides[i] = CloneGuide(Guides[i], target);
    return copy;
}

bool TShapeAdjustHandle::SameAs(const TShapeAdjustHandle& o) const
{
    return Polar == o.Polar && Position.SameAs(o.Position) &&
           std::equal(std::begin(Guides), std::end(Guides), std::begin(o.Guides), GuidesEqual);
}

size_t TShapeAdjustHandle::GetHashCode() const
{
    size_t h = HashCombine(static_cast<size_t>(Polar), Position.GetHashCode());
    for (const IShapeGuide& g : Guides)
        h = HashCombine(h, GuideHash(g));
    return h;
}

TShapeConnection TShapeConnection::CloneInto(TShapeGeom& target) const
{
    return {Position.CloneInto(target), CloneGuide(Angle, target)};
}

size_t TShapeConnection::GetHashCode() const { return HashCombine(Position.GetHashCode(), GuideHash(Angle)); }

TShapeTextRect TShapeTextRect::CloneInto(TShapeGeom& target) const
{
    return {CloneGuide(Left, target), CloneGuide(Top, target), CloneGuide(Right, target), CloneGuide(Bottom, target)};
}

bool TShapeTextRect::SameAs(const TShapeTextRect& o) const
{
    return GuidesEqual(Left, o.Left) && GuidesEqual(Top, o.Top) && GuidesEqual(Right, o.Right) &&
           GuidesEqual(Bottom, o.Bottom);
}

size_t TShapeTextRect::GetHashCode() const
{
    size_t h = 0;
    for (const IShapeGuide* g : {&Left, &Top, &Right, &Bottom})
        h = HashCombine(h, GuideHash(*g));
    return h;
}

// --- Geometry --------------------------------------------------------------------------------

IShapeGuide TShapeGeom::FindGuide(std::u16string_view name, bool withBuiltIns) const
{
    // The geometry's own guides come first, then its adjust values, then the built-ins, so a
    // geometry can define a guide under a built-in name and have its own found.
    if (IShapeGuide g = guides_.Find(name))
        return g;
    if (IShapeGuide g = adjustValues_.Find(name))
        return g;
    return withBuiltIns ? FindBuiltInGuide(name) : nullptr;
}

// Builds a new geometry in which given adjust values replace the own ones of the same name; given
// names that this geometry lacks are ignored. If "adj" is 50000 here and 25000 in the given list,
// the formulas of the result that name "adj" compute with 25000. This geometry stays unchanged.
IShapeGeom TShapeGeom::ResolveWith(const TShapeGuideList* adjustValues) const
{
    auto geom = std::make_shared<TShapeGeom>(name_);
    for (int32_t i = 0; i < adjustValues_.Count(); ++i) {
        IShapeGuide chosen = adjustValues_.Item(i);
        // With no list, or with this geometry's own list, there is nothing to replace and the own
        // values are cloned.
        if (adjustValues && adjustValues != &adjustValues_ && chosen && !chosen->GetName().empty())
            if (IShapeGuide given = adjustValues->Find(chosen->GetName()))
                chosen = given;
        geom->adjustValues_.Add(CloneGuide(chosen, *geom));
    }
    // Guides follow the adjust values and keep their order, so that a formula naming an adjust
    // value or an earlier guide finds it in the new geometry. Handles, connections, text rectangle
    // and paths come after them for the same reason.
    for (int32_t i = 0; i < guides_.Count(); ++i)
        geom->guides_.Add(CloneGuide(guides_.Item(i), *geom));
    for (const TShapeAdjustHandle& h : handles_)
        geom->handles_.push_back(h.CloneInto(*geom));
    for (const TShapeConnection& c : connections_)
        geom->connections_.push_back(c.CloneInto(*geom));
    if (textRect_)
        geom->textRect_ = std::make_unique<TShapeTextRect>(textRect_->CloneInto(*geom));
    for (const TShapePath& p : paths_)
        geom->paths_.push_back(p.CloneInto(*geom));
    return geom;
}

bool TShapeGeom::Equals(const TRefCountObject& other) const
{
    const auto* o = dynamic_cast<const TShapeGeom*>(&other);
    if (!o || o->name_ != name_ || !adjustValues_.SameAs(o->adjustValues_) || !guides_.SameAs(o->guides_) ||
        !ItemsEqual(handles_, o->handles_) || !ItemsEqual(connections_, o->connections_) ||
        !ItemsEqual(paths_, o->paths_))
        return false;
    // The text rectangle is optional: two geometries without one are equal here, and one with it
    // differs from one without.
    if (!textRect_ || !o->textRect_)
        return !textRect_ && !o->textRect_;
    return textRect_->SameAs(*o->textRect_);
}

// Covers the same parts as Equals, in a fixed order, with 0 for a missing text rectangle. A part
// added to Equals may be left out here, but a part hashed here and not compared there would give
// equal geometries different hashes.
size_t TShapeGeom::GetHashCode() const
{
    size_t h = HashCombine(TextHash(name_), adjustValues_.GetHashCode());
    h = HashCombine(h, guides_.GetHashCode());
    h = ItemsHash(ItemsHash(h, handles_), connections_);
    h = HashCombine(h, textRect_ ? textRect_->GetHashCode() : 0);
    return ItemsHash(h, paths_);
}

} // namespace zv
