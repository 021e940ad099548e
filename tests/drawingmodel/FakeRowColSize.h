/*
 * Implements the row and column size interface on plain public fields, so that size calculations
 * can run without a workbook. Tests fill the fields directly, getters read them at the time of the
 * call, and setters write to the same fields. Nothing is validated or derived here, so a test sees
 * just what it stored.
 */
#pragma once
// A sheet's sizes for the metric and anchor tests: rows and columns with
// sizes of their own, everything else at the defaults.
#include <map>

#include "core/RowColSize.h"

namespace zv::test {

class FakeRowColSize : public IRowColSize {
public:
    // A hidden line keeps its size, so that it can still be asked for.
    struct Line {
        int32_t Size;
        bool Hidden = false;
    };

    std::map<int32_t, Line> Rows;  // 1-based rows with a ROW record
    std::map<int32_t, Line> Cols;  // 1-based columns with a run
    int32_t DefaultRowHeight = 255;
    int32_t DefaultColWidth = 2340;
    bool ShowFormulas = false;
    TZvFont Font = TZvFont::CreateDefault();
    TCachedFontWidth Cache;
    int CacheWrites = 0;
    double WidthCorrection = 1.0;
    double HeightCorrection = 1.0;
    int32_t ScreenScaling = 100;

    // The flag is ignored: the default height is the same for either value.
    int32_t GetDefaultRowHeight(bool) override { return DefaultRowHeight; }
    bool IsRowUndefined(int32_t row) override { return Rows.find(row) == Rows.end(); }
    int32_t GetRowHeight(int32_t row, bool hiddenIsZero) override
    {
        auto it = Rows.find(row);
        if (it == Rows.end())
            return DefaultRowHeight;
        // Hidden lines count as 0 only when the caller asks for that; otherwise the stored size is
        // returned.
        return hiddenIsZero && it->second.Hidden ? 0 : it->second.Size;
    }
    int32_t GetColWidth(int32_t col, bool hiddenIsZero) override
    {
        auto it = Cols.find(col);
        if (it == Cols.end())
            return DefaultColWidth;
        return hiddenIsZero && it->second.Hidden ? 0 : it->second.Size;
    }
    TCachedFontWidth GetCachedFontWidth() override { return Cache; }
    // Counts each store, so a test can tell a cache hit from a new measurement. Changing Font or
    // ScreenScaling does not clear the cache; the code that reads it has to notice a stale entry.
    void SetCachedFontWidth(const TCachedFontWidth& value) override
    {
        Cache = value;
        ++CacheWrites;
    }
    int32_t GetDefaultColWidth() override { return DefaultColWidth; }
    void SetDefaultColWidth(int32_t width) override { DefaultColWidth = width; }
    bool GetShowFormulas() override { return ShowFormulas; }
    void SetShowFormulas(bool value) override { ShowFormulas = value; }
    TZvFont GetDefaultFont() override { return Font; }
    double GetWidthCorrection() override { return WidthCorrection; }
    void SetWidthCorrection(double value) override { WidthCorrection = value; }
    double GetHeightCorrection() override { return HeightCorrection; }
    void SetHeightCorrection(double value) override { HeightCorrection = value; }
    int32_t GetScreenScaling() override { return ScreenScaling; }
    void SetScreenScaling(int32_t value) override { ScreenScaling = value; }
};

inline TZvFont MakeFont(const std::u16string& name, int32_t twips, uint16_t style = 0)
{
    // Starting from the default font fills the fields that the parameters leave out.
    TZvFont f = TZvFont::CreateDefault();
    f.Name = name;
    f.Size = twips;
    f.Style = TFontStyleSet::FromBits(style);
    return f;
}

} // namespace zv::test
