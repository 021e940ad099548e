#pragma once
// How a workbook answers size questions about its active sheet: the row
// heights, column widths and default font through which anchors and the grid
// import convert to pixels. The workbook object implements it; nothing here
// stores sizes.
#include <cstdint>
#include <string>

#include "core/ZvFont.h"

namespace zv {

// The measured widths of a workbook's default font, kept so that the font is
// measured once per font and screen scaling. A zero-filled record (no name)
// matches no font.
struct TCachedFontWidth {
    double CharWidth96 = 0;       // "0" at 96 dpi, whole pixels
    double CharWidthScaled = 0;   // "0" at the scaled dpi, whole pixels
    double SpaceWidthScaled = 0;  // a space at the scaled dpi, not rounded
    std::u16string FontName;
    int32_t FontSize = 0;  // twips
    uint16_t FontStyle = 0;
    int32_t ScreenScaling = 0;

    static TCachedFontWidth Create(const TZvFont& font, int32_t screenScaling, double charWidth96,
                                   double charWidthScaled, double spaceWidthScaled);
    // Same name (ignoring case), size and style, measured at this scaling.
    bool Matches(const TZvFont& font, int32_t screenScaling) const;
    void Clear() { *this = TCachedFontWidth(); }
};

// Rows and columns are 1-based; heights in twips, widths in 1/256 of the
// default font's digit width.
class IRowColSize {
public:
    // fromFont: a default height that follows the default font is derived from it.
    virtual int32_t GetDefaultRowHeight(bool fromFont) = 0;
    // True when the sheet holds no ROW record for the row.
    virtual bool IsRowUndefined(int32_t row) = 0;
    virtual int32_t GetRowHeight(int32_t row, bool hiddenIsZero) = 0;
    virtual int32_t GetColWidth(int32_t col, bool hiddenIsZero) = 0;
    virtual TCachedFontWidth GetCachedFontWidth() = 0;
    virtual void SetCachedFontWidth(const TCachedFontWidth& value) = 0;
    virtual int32_t GetDefaultColWidth() = 0;
    virtual void SetDefaultColWidth(int32_t width) = 0;
    // The sheet shows formulas instead of values (columns drawn twice as wide).
    virtual bool GetShowFormulas() = 0;
    virtual void SetShowFormulas(bool value) = 0;
    // The font of the workbook's "Normal" style.
    virtual TZvFont GetDefaultFont() = 0;
    // 1.0 when created; setters ignore values outside the open range 0..2.
    virtual double GetWidthCorrection() = 0;
    virtual void SetWidthCorrection(double value) = 0;
    virtual double GetHeightCorrection() = 0;
    virtual void SetHeightCorrection(double value) = 0;
    // Percent; 100 (96 dpi) when created. Outside 100..500: ZvErr 5.
    virtual int32_t GetScreenScaling() = 0;
    virtual void SetScreenScaling(int32_t value) = 0;

protected:
    ~IRowColSize() = default;
};

} // namespace zv
