#pragma once
// DrawingML shape geometry: adjust values, guides whose formulas refer to
// other guides by name, handles, connection sites, the text rectangle and
// paths. A preset is instantiated for a shape by cloning it with the shape's
// adjust values; guides evaluate against a rectangle in EMU.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ZuraVezObject.h"
#include "drawingmodel/theme/DrawingValues.h"

namespace zv {

class TShapeGeom;
class TShapeGuide;
using IShapeGuide = TRef<TShapeGuide>;
using IShapeGeom = TRef<TShapeGeom>;

// A fresh identifier for one evaluation pass.
uint64_t NewShapeEvaluationPass();

enum class TShapeFormulaOp : int32_t {
    MulDiv, AddSub, AddDiv, IfElse, Abs, ArcTan, CosArcTan, Cos, Max, Min, Mod, Pin, SinArcTan, Sin, Sqrt, Tan,
};
// The "fmla" operator text and its argument count.
std::u16string_view ShapeFormulaOperator(TShapeFormulaOp op);
int32_t ShapeFormulaArgCount(TShapeFormulaOp op);
// False for a text that is no operator ("val" is not one of these).
bool FindShapeFormulaOp(std::u16string_view text, TShapeFormulaOp& op);

enum class TShapePresetKind : int32_t { cd, b, h, hc, hd, l, ls, r, ss, ssd, t, vc, w, wd };

// Angles in guides are 60000ths of a degree.
double AngleToRadians(double angle);
double RadiansToAngle(double radians);

class TShapeFormula : public TZuraVezObject {
public:
    // The result is always finite: a NaN or infinity (a division by zero,
    // the root of a negative) gives 0.
    double Evaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass) const;
    // Built-in formulas have no text: core error 0.
    virtual std::u16string OperatorName() const = 0;
    virtual std::u16string ArgumentsText() const = 0;
    virtual std::unique_ptr<TShapeFormula> CloneInto(TShapeGeom& target) const = 0;
    // Argument guides with a name are references: they compare and hash by
    // the name alone, so cycles and long chains stay shallow.
    virtual bool SameAs(const TShapeFormula& other) const = 0;
    virtual size_t GetHashCode() const = 0;
    virtual std::u16string ToText() const = 0;
    std::u16string FormulaText() const { return OperatorName() + u" " + ArgumentsText(); }

protected:
    virtual double DoEvaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass) const = 0;
};

class TShapeOpFormula final : public TShapeFormula {
public:
    TShapeOpFormula(TShapeFormulaOp op, std::vector<IShapeGuide> args) : Op(op), Args(std::move(args)) {}
    std::u16string OperatorName() const override { return std::u16string(ShapeFormulaOperator(Op)); }
    std::u16string ArgumentsText() const override;
    std::unique_ptr<TShapeFormula> CloneInto(TShapeGeom& target) const override;
    bool SameAs(const TShapeFormula& other) const override;
    size_t GetHashCode() const override;
    std::u16string ToText() const override;
    TShapeFormulaOp Op;
    std::vector<IShapeGuide> Args;

protected:
    double DoEvaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass) const override;
};

// "val": a stored number.
class TShapeVal final : public TShapeFormula {
public:
    explicit TShapeVal(double value) : Value(value) {}
    std::u16string OperatorName() const override { return u"val"; }
    std::u16string ArgumentsText() const override;
    std::unique_ptr<TShapeFormula> CloneInto(TShapeGeom&) const override { return std::make_unique<TShapeVal>(Value); }
    bool SameAs(const TShapeFormula& other) const override;
    size_t GetHashCode() const override;
    std::u16string ToText() const override { return ArgumentsText(); }
    double Value;

protected:
    double DoEvaluate(int32_t, const TDrawingRelativeRect&, uint64_t) const override { return Value; }
};

// A formula that does not read: 0, the text kept as written.
class TShapeUndefFormula final : public TShapeFormula {
public:
    explicit TShapeUndefFormula(std::u16string text) : Text(std::move(text)) {}
    std::u16string OperatorName() const override { return {}; }
    std::u16string ArgumentsText() const override { return Text; }
    std::unique_ptr<TShapeFormula> CloneInto(TShapeGeom&) const override
    {
        return std::make_unique<TShapeUndefFormula>(Text);
    }
    bool SameAs(const TShapeFormula& other) const override;
    size_t GetHashCode() const override;
    std::u16string ToText() const override { return Text; }
    std::u16string Text;

protected:
    double DoEvaluate(int32_t, const TDrawingRelativeRect&, uint64_t) const override { return 0; }
};

// A built-in guide (w, hd2, 3cd4...): a base value times a multiplier over a divisor.
class TShapePresetFormula final : public TShapeFormula {
public:
    TShapePresetFormula(TShapePresetKind kind, double mul, double div) : Kind(kind), Multiplier(mul), Divisor(div) {}
    std::u16string OperatorName() const override;
    std::u16string ArgumentsText() const override;
    std::unique_ptr<TShapeFormula> CloneInto(TShapeGeom&) const override
    {
        return std::make_unique<TShapePresetFormula>(Kind, Multiplier, Divisor);
    }
    bool SameAs(const TShapeFormula& other) const override;
    size_t GetHashCode() const override;
    std::u16string ToText() const override;
    TShapePresetKind Kind;
    double Multiplier;
    double Divisor;

protected:
    double DoEvaluate(int32_t, const TDrawingRelativeRect& rect, uint64_t) const override;
};

class TShapeGuide final : public TRefCountObject {
public:
    static constexpr int32_t MaxDepth = 1024;
    TShapeGuide(std::u16string name, std::unique_ptr<TShapeFormula> formula)
        : name_(std::move(name)), formula_(std::move(formula)) {}

    const std::u16string& GetName() const { return name_; }
    const TShapeFormula* GetFormula() const { return formula_.get(); }
    // Computed once per pass; cyclic references end in 0.
    double Evaluate(int32_t depth, const TDrawingRelativeRect& rect, uint64_t pass);
    double Evaluate(const TDrawingRelativeRect& rect, uint64_t pass) { return Evaluate(0, rect, pass); }
    // In points.
    double EvaluateScaled(const TDrawingRelativeRect& rect, uint64_t pass, double numerator, double denominator);
    double EvaluateX(const TDrawingRelativeRect& rect, uint64_t pass, double pathWidth);
    double EvaluateY(const TDrawingRelativeRect& rect, uint64_t pass, double pathHeight);
    // The name, or the value of an anonymous guide.
    std::u16string NameOrValue();
    IShapeGuide CloneInto(TShapeGeom& target) const;
    void SetCachedValue(uint64_t pass, double value)
    {
        pass_ = pass;
        value_ = value;
    }
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const;
    std::u16string ToText() const;

private:
    std::u16string name_;
    std::unique_ptr<TShapeFormula> formula_;
    double value_ = 0;
    uint64_t pass_ = 0;
};

// Both nil, or the same name and equal formulas; the hash goes with it (0
// for nil).
bool GuidesEqual(const IShapeGuide& a, const IShapeGuide& b);
size_t GuideHash(const IShapeGuide& guide);

// The fourteen built-in names with an optional leading multiplier and
// trailing divisor (3cd4, hd2, wd10...).
IShapeGuide FindBuiltInGuide(std::u16string_view name);

class TShapeGuideList : public TZuraVezObject {
public:
    TShapeGuideList() = default;
    // Last guide first: a guide refers only to earlier ones, so a long chain
    // is freed one guide at a time rather than by a recursion as deep as it.
    ~TShapeGuideList() override;
    TShapeGuideList(const TShapeGuideList&) = delete;
    TShapeGuideList& operator=(const TShapeGuideList&) = delete;
    void Add(IShapeGuide guide);
    IShapeGuide Find(std::u16string_view name) const;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const IShapeGuide& Item(int32_t index) const;
    bool SameAs(const TShapeGuideList& other) const;
    size_t GetHashCode() const;

private:
    std::vector<IShapeGuide> items_;
    std::map<std::u16string, IShapeGuide, std::less<>> byName_;
};

struct TShapePoint {
    IShapeGuide X;
    IShapeGuide Y;
    TShapePoint CloneInto(TShapeGeom& target) const;
    bool SameAs(const TShapePoint& o) const { return GuidesEqual(X, o.X) && GuidesEqual(Y, o.Y); }
    size_t GetHashCode() const;
};

enum class TShapeActionKind : int32_t { Close, MoveTo, LineTo, ArcTo, CubicBezierTo, QuadBezierTo };

struct TShapeAction {
    TShapeActionKind Kind = TShapeActionKind::Close;
    // One for move and line, all of a bezier's.
    std::vector<TShapePoint> Points;
    // ArcTo: height radius, width radius, start and swing angles.
    IShapeGuide HR, WR, StartAngle, SwingAngle;
    TShapeAction CloneInto(TShapeGeom& target) const;
    bool SameAs(const TShapeAction& o) const;
    size_t GetHashCode() const;
};

enum class TShapePathFill : int32_t { Normal, None, Lighten, LightenLess, Darken, DarkenLess };

struct TShapePath {
    bool ExtrusionOk = true;
    TShapePathFill Fill = TShapePathFill::Normal;
    bool Stroke = true;
    int64_t Width = 0;
    int64_t Height = 0;
    std::vector<TShapeAction> Actions;
    TShapePath CloneInto(TShapeGeom& target) const;
    bool SameAs(const TShapePath& o) const;
    size_t GetHashCode() const;
};

struct TShapeAdjustHandle {
    bool Polar = false;
    TShapePoint Position;
    // XY: reference x, reference y, min x, max x, min y, max y.
    // Polar: reference radius, reference angle, min radius, max radius, min angle, max angle.
    IShapeGuide Guides[6];
    TShapeAdjustHandle CloneInto(TShapeGeom& target) const;
    bool SameAs(const TShapeAdjustHandle& o) const;
    size_t GetHashCode() const;
};

struct TShapeConnection {
    TShapePoint Position;
    IShapeGuide Angle;
    TShapeConnection CloneInto(TShapeGeom& target) const;
    bool SameAs(const TShapeConnection& o) const { return Position.SameAs(o.Position) && GuidesEqual(Angle, o.Angle); }
    size_t GetHashCode() const;
};

struct TShapeTextRect {
    IShapeGuide Left, Top, Right, Bottom;
    TShapeTextRect CloneInto(TShapeGeom& target) const;
    bool SameAs(const TShapeTextRect& o) const;
    size_t GetHashCode() const;
};

class TShapeGeom final : public TRefCountObject {
public:
    explicit TShapeGeom(std::u16string name) : name_(std::move(name)) {}

    // The guides first, then the adjust values, then (when asked) the built-ins.
    IShapeGuide FindGuide(std::u16string_view name, bool withBuiltIns) const;
    IShapeGeom Clone() const { return ResolveWith(&adjustValues_); }
    // A copy whose adjust values are taken from the list where it names them.
    IShapeGeom ResolveWith(const TShapeGuideList* adjustValues) const;

    const std::u16string& GetName() const { return name_; }
    TShapeGuideList& GetAdjustValues() { return adjustValues_; }
    TShapeGuideList& GetGuides() { return guides_; }
    const TShapeGuideList& GetAdjustValues() const { return adjustValues_; }
    const TShapeGuideList& GetGuides() const { return guides_; }
    std::vector<TShapeAdjustHandle>& GetAdjustHandles() { return handles_; }
    std::vector<TShapeConnection>& GetConnectionSites() { return connections_; }
    const std::vector<TShapeAdjustHandle>& GetAdjustHandles() const { return handles_; }
    const std::vector<TShapeConnection>& GetConnectionSites() const { return connections_; }
    const TShapeTextRect* GetTextRect() const { return textRect_.get(); }
    void SetTextRect(std::unique_ptr<TShapeTextRect> rect) { textRect_ = std::move(rect); }
    std::vector<TShapePath>& GetPaths() { return paths_; }
    const std::vector<TShapePath>& GetPaths() const { return paths_; }
    // Name, adjust values, guides, handles, connection sites, text rectangle
    // and paths, each in order; the hash goes with it.
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const;

private:
    std::u16string name_;
    TShapeGuideList adjustValues_;
    TShapeGuideList guides_;
    std::vector<TShapeAdjustHandle> handles_;
    std::vector<TShapeConnection> connections_;
    std::unique_ptr<TShapeTextRect> textRect_;
    std::vector<TShapePath> paths_;
};

// One end of a connector: the shape id and site index, -1 when not connected.
class TShapeConnector {
public:
    static TShapeConnector Create(int32_t shapeId, int32_t siteIndex) { return TShapeConnector(Plus1(shapeId), Plus1(siteIndex)); }
    TShapeConnector() = default;
    int32_t ShapeId() const { return shape_ - 1; }
    int32_t SiteIndex() const { return site_ - 1; }
    void Clear() { shape_ = site_ = 0; }

private:
    TShapeConnector(int32_t shape, int32_t site) : shape_(shape), site_(site) {}
    static int32_t Plus1(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u); }
    int32_t shape_ = 0;
    int32_t site_ = 0;
};

} // namespace zv
