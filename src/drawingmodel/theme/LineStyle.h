#pragma once
// Outlines of shapes and text (DrawingML a:ln), the theme's line and effect
// style lists and the built-in theme lines. Every property but the fill may
// be unset, so that a consumer falls back to the theme or the default.
#include <string>
#include <vector>

#include "drawingmodel/theme/FillStyle.h"

namespace zv {

enum class TPenAlignment : int32_t { Center, Inset };
enum class TLineCap : int32_t { Round, Square, Flat };
enum class TCompoundLineType : int32_t { Single, Double, ThickThin, ThinThick, Triple };
enum class TLineDashing : int32_t {
    Solid, DashSys, DotSys, DashDotSys, DashDotDotSys, DotGEL, DashGEL, LongDashGEL, DashDotGEL,
    LongDashDotGEL, LongDashDotDotGEL,
};
enum class TLineJoin : int32_t { Bevel, Miter, Round };
enum class TArrowStyle : int32_t { None, Triangle, Stealth, Diamond, Oval, Arrow };
enum class TArrowLen : int32_t { Small, Medium, Large };
enum class TArrowWidth : int32_t { Small, Medium, Large };

struct TLineArrow {
    TArrowStyle Style = TArrowStyle::None;
    TArrowLen Len = TArrowLen::Small;
    TArrowWidth Width = TArrowWidth::Small;
    static TLineArrow Create(TArrowStyle s, TArrowLen l, TArrowWidth w) { return {s, l, w}; }
    static TLineArrow CreateDefault() { return {TArrowStyle::None, TArrowLen::Medium, TArrowWidth::Medium}; }
    friend bool operator==(const TLineArrow& a, const TLineArrow& b)
    {
        return a.Style == b.Style && a.Len == b.Len && a.Width == b.Width;
    }
    friend bool operator<(const TLineArrow& a, const TLineArrow& b)
    {
        if (a.Style != b.Style)
            return a.Style < b.Style;
        if (a.Len != b.Len)
            return a.Len < b.Len;
        return a.Width < b.Width;
    }
};

// 0.75 pt: the width of built-in line 0 and of a w attribute that does not read.
constexpr int32_t DefaultLineWidth() { return 9525; }

class TLineStyle;
using ILineStyle = TRef<const TLineStyle>;

class TLineStyle final : public TRefCountObject {
public:
    IFillStyle Fill;
    Nullable<int32_t> Width;  // EMU
    Nullable<TPenAlignment> Alignment;
    Nullable<TLineCap> Cap;
    Nullable<TCompoundLineType> Compound;
    Nullable<TLineDashing> Dashing;
    Nullable<TLineJoin> Join;
    Nullable<TLineArrow> HeadArrow;
    Nullable<TLineArrow> TailArrow;
    // The verbatim XML of the children of a:ln that the model does not hold.
    std::vector<std::u16string> Extensions;

    // The fill is cloned, not shared.
    ILineStyle Clone() const;
    IFillStyle GetStyledFill(const TDrawingColor& styleColor) const;
    // -1 when other is nil.
    int CompareTo(const TLineStyle* other) const;
    bool Equals(const TRefCountObject& other) const override;
    size_t GetHashCode() const;
};

ILineStyle NewLineStyle(IFillStyle fill);
ILineStyle NewLineStyleWithWidth(IFillStyle fill, Nullable<int32_t> width);
ILineStyle NewLineStyleFull(IFillStyle fill, Nullable<int32_t> width, Nullable<TPenAlignment> alignment,
                            Nullable<TLineCap> cap, Nullable<TCompoundLineType> compound,
                            Nullable<TLineDashing> dashing, Nullable<TLineJoin> join, Nullable<TLineArrow> head,
                            Nullable<TLineArrow> tail, std::vector<std::u16string> extensions = {});

// The built-in theme lines; any index but 0..2: no fill, width 0.
ILineStyle DefaultLineStyle(int32_t index);

class TLineStyleList : public TZuraVezObject {
public:
    void Add(ILineStyle line) { items_.push_back(std::move(line)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const ILineStyle& GetItem(int32_t index) const;  // "Index out of bounds"
    std::unique_ptr<TLineStyleList> Clone() const;
    IFillStyle GetStyledFill(int32_t index, const TDrawingColor& styleColor) const;

private:
    std::vector<ILineStyle> items_;
};

// The theme's a:effectStyleLst, kept as XML.
class TEffectStyleList : public TZuraVezObject {
public:
    std::u16string Text;
    std::unique_ptr<TEffectStyleList> Clone() const
    {
        auto copy = std::make_unique<TEffectStyleList>();
        copy->Text = Text;
        return copy;
    }
};

// The a:effectLst or a:effectDag of an object or run, kept as XML.
struct TEffectProperties {
    std::u16string Text;
    static TEffectProperties Create(std::u16string text) { return {std::move(text)}; }
    static TEffectProperties Empty() { return {}; }
    bool IsEmpty() const { return Text.empty(); }
    bool HasValue() const { return !Text.empty(); }
    int CompareTo(const TEffectProperties& other) const { return Text.compare(other.Text) < 0 ? -1 : Text == other.Text ? 0 : 1; }
    friend bool operator==(const TEffectProperties& a, const TEffectProperties& b) { return a.Text == b.Text; }
};

} // namespace zv
