#pragma once
// DrawingML text (paragraphs of runs with character properties) and its two
// conversions with the cells' rich strings.
#include <string>
#include <vector>

#include "core/RichString.h"
#include "drawingmodel/theme/LineStyle.h"
#include "drawingmodel/theme/ThemeFonts.h"
#include "model/HyperLinks.h"

namespace zv {

class IWorkbookColors;

enum class TDrawingUnderlineStyle : int32_t {
    None, Words, Sng, Dbl, Heavy, Dotted, DottedHeavy, Dash, DashHeavy, DashLong, DashLongHeavy, DotDash,
    DotDashHeavy, DotDotDash, DotDotDashHeavy, Wavy, WavyHeavy, WavyDbl,
};
enum class TDrawingTextStrike : int32_t { NoStrike, SngStrike, DblStrike };
enum class TDrawingTextCapitalization : int32_t { None, Small, All };
enum class TDrawingAlignment : int32_t { L, Ctr, R, Just, JustLow, Dist, ThaiDist };
enum class TDrawingFontAlign : int32_t { Auto, T, Ctr, Base, B };

struct TDrawingTextAttributes {
    bool Kumimoji = false;
    std::u16string Lang;
    std::u16string AltLang;
    int32_t Size = 0;  // hundredths of a point; 0 not given
    bool Bold = false;
    bool Italic = false;
    TDrawingUnderlineStyle Underline = TDrawingUnderlineStyle::None;
    TDrawingTextStrike Strike = TDrawingTextStrike::NoStrike;
    int32_t Kern = 0;
    TDrawingTextCapitalization Capitalization = TDrawingTextCapitalization::None;
    TDrawingCoordinate Spacing;
    bool NormalizeHeight = false;
    double Baseline = 0;  // 0.3 raised 30%, negative lowered
    bool NoProof = false;
    bool Dirty = false;
    bool Err = false;
    bool SmartTagClean = false;
    int32_t SmartTagId = 0;
    std::u16string Bmk;

    static TDrawingTextAttributes CreateDefault() { return {}; }
    int CompareTo(const TDrawingTextAttributes& other) const;
    friend bool operator==(const TDrawingTextAttributes& a, const TDrawingTextAttributes& b) { return a.CompareTo(b) == 0; }
};

struct TDrawingUnderline {
    std::u16string LineXml;  // a:uLn or a:uLnTx
    std::u16string FillXml;  // a:uFill or a:uFillTx
    bool IsEmpty() const { return LineXml.empty() && FillXml.empty(); }
    bool HasValue() const { return !IsEmpty(); }
    void Clear() { *this = TDrawingUnderline(); }
    friend bool operator==(const TDrawingUnderline&, const TDrawingUnderline&) = default;
};

struct TDrawingHyperlink {
    std::u16string Target;
    std::u16string TargetFrame;
    bool History = true;
    bool HighlightClick = false;
    bool EndSound = false;
    std::u16string Tooltip;
    std::u16string Action;
    bool IsEmpty() const { return Target.empty(); }
    bool HasValue() const { return !Target.empty(); }
    friend bool operator==(const TDrawingHyperlink&, const TDrawingHyperlink&) = default;
};

// The parts of a hyperlink target: the address before the first "#" and the location after it.
void SplitHyperLinkAddress(std::u16string_view target, std::u16string& address, std::u16string& location);
std::u16string JoinHyperLinkAddress(std::u16string_view address, std::u16string_view location);
// 3 a location in the workbook, 2 a UNC file, 1 a local file, 0 anything else.
int32_t HyperLinkTypeOfAddress(std::u16string_view target);

// Between a drawing's link and the engine's: the address and the place
// after "#", the tooltip as the screen tip. An empty target gives an empty
// link, and an empty link (a screen tip alone does not count) an empty
// target; the description, type and action have no counterpart.
THyperLink ToHyperLink(const TDrawingHyperlink& link);
TDrawingHyperlink FromHyperLink(const THyperLink& link);
bool IsEmptyHyperLink(const THyperLink& link);

struct TDrawingTextProperties {
    IFillStyle Fill;
    ILineStyle Line;
    TEffectProperties Effects;
    Nullable<TDrawingColor> Highlight;
    TDrawingUnderline Underline;
    Nullable<TThemeTextFont> Latin, EastAsian, ComplexScript, Symbol;
    TDrawingHyperlink HlinkClick, HlinkMouseOver;
    bool RightToLeft = false;
    TDrawingTextAttributes Attributes;

    static TDrawingTextProperties Empty() { return {}; }
    bool IsEmpty() const;
    // Text properties take no part in the ordering of runs and paragraphs.
    int CompareTo(const TDrawingTextProperties&) const { return 0; }
};

struct TDrawingParagraphProperties {
    int32_t MarginLeft = 347663;
    int32_t MarginRight = 0;
    int32_t Level = 0;
    TDrawingCoordinate Indent{-342900};
    TDrawingAlignment Alignment = TDrawingAlignment::L;
    TDrawingCoordinate DefaultTabSize;
    bool RightToLeft = false;
    bool EastAsianLineBreak = true;
    TDrawingFontAlign FontAlignment = TDrawingFontAlign::Base;
    bool LatinLineBreak = true;
    bool HangingPunctuation = false;

    static TDrawingParagraphProperties CreateDefault() { return {}; }
    static TDrawingParagraphProperties CreateWithAlignment(TDrawingAlignment a)
    {
        TDrawingParagraphProperties p;
        p.Alignment = a;
        return p;
    }
    int CompareTo(const TDrawingParagraphProperties& other) const;
};

struct TDrawingTextRun {
    std::u16string Text;
    TDrawingTextProperties Properties;
    bool IsLineBreak() const { return Text == u"\n"; }
    int CompareTo(const TDrawingTextRun& other) const;
};

class TDrawingTextParagraph {
public:
    TDrawingTextParagraph() = default;
    TDrawingTextParagraph(std::vector<TDrawingTextRun> runs, TDrawingParagraphProperties properties,
                          TDrawingTextProperties endProperties, std::u16string extraXml = {})
        : Runs(std::move(runs)), Properties(properties), EndProperties(std::move(endProperties)),
          ExtraXml(std::move(extraXml)) {}
    // One run holding the text with empty properties.
    static TDrawingTextParagraph CreateFromText(std::u16string text, TDrawingParagraphProperties properties,
                                                TDrawingTextProperties endProperties);
    int32_t RunCount() const { return static_cast<int32_t>(Runs.size()); }
    const TDrawingTextRun& GetRun(int32_t index) const;  // ERangeError outside
    std::u16string GetText() const;
    int CompareTo(const TDrawingTextParagraph& other) const;

    std::vector<TDrawingTextRun> Runs;
    TDrawingParagraphProperties Properties;
    TDrawingTextProperties EndProperties;
    std::u16string ExtraXml;
};

// What the conversions need of the workbook: colours, the default font and
// the theme's fonts. Without colours, colours resolve as without a workbook.
struct TDrawingTextContext {
    const IWorkbookColors* Colors = nullptr;
    TZvFont DefaultFont;  // undefined: "Tahoma" 8 pt black
    const TThemeFontScheme* Fonts = nullptr;
};

class TDrawingRichString {
public:
    TDrawingRichString() = default;
    static TDrawingRichString Empty() { return {}; }
    // One paragraph; line feeds are not split.
    static TDrawingRichString CreateFromString(std::u16string text,
                                               TDrawingAlignment alignment = TDrawingAlignment::L);
    // One paragraph per line; font runs become run properties.
    static TDrawingRichString CreateFromRichString(const TRichString& text, const TDrawingTextContext& context,
                                                   TDrawingAlignment alignment);
    static TDrawingRichString CreateFromRichStringWithTemplate(const TDrawingRichString& templ,
                                                               const TRichString& text,
                                                               const TDrawingTextContext& context);

    bool IsEmpty() const { return paragraphs_.empty(); }
    bool HasText() const { return !paragraphs_.empty(); }
    int32_t ParagraphCount() const { return static_cast<int32_t>(paragraphs_.size()); }
    const TDrawingTextParagraph& GetParagraph(int32_t index) const;  // ERangeError outside
    void SetParagraphs(std::vector<TDrawingTextParagraph> paragraphs) { paragraphs_ = std::move(paragraphs); }
    // Paragraphs joined with line feeds.
    std::u16string GetText() const;
    bool HasExtraXml() const;
    int CompareTo(const TDrawingRichString& other) const;
    bool Equals(const TDrawingRichString& other) const { return CompareTo(other) == 0; }

    TRichString ToRichString(const TDrawingTextContext& context, const TShapeFont* shapeFont) const;
    TRTFRun FirstRunFont(const TDrawingTextContext& context, const TShapeFont* shapeFont) const;
    static TRTFRun RunFont(int32_t firstChar, const TDrawingTextProperties& properties, const TShapeFont* shapeFont,
                           const TDrawingTextContext& context);

private:
    static TDrawingRichString Build(const TRichString& text, const TDrawingTextContext& context,
                                    TDrawingAlignment alignment, const TDrawingRichString* templ);
    std::vector<TDrawingTextParagraph> paragraphs_;
};

TDrawingAlignment HZvAlignmentToDrawingAlignment(int32_t alignment);
int32_t PitchFamilyToFamily(int32_t pitchFamily);
int32_t FamilyToPitchFamily(int32_t family);
std::u16string LatinNameOfFont(const TZvFont& font);
TDrawingTextProperties FontToTextProperties(const TZvFont& font, const TDrawingTextProperties& templ,
                                            const TDrawingTextContext& context);

} // namespace zv
