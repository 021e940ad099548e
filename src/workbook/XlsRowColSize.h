#pragma once
// The workbook object's answers to the size questions of the drawing
// metrics: the active sheet's rows and columns (1-based, checked), its
// default sizes and font, and the corrections and cached font widths the
// workbook object keeps.
#include "core/RowColSize.h"

namespace zv {

class TXlsFile;

class TXlsRowColSize final : public IRowColSize {
public:
    explicit TXlsRowColSize(TXlsFile& file) : file_(file) {}

    // No open file: ZvErr 2; a row or column outside the sheet: ZvErr 3 / 4.
    int32_t GetDefaultRowHeight(bool fromFont) override;
    bool IsRowUndefined(int32_t row) override;
    int32_t GetRowHeight(int32_t row, bool hiddenIsZero) override;
    int32_t GetColWidth(int32_t col, bool hiddenIsZero) override;
    TCachedFontWidth GetCachedFontWidth() override { return cachedFontWidth_; }
    void SetCachedFontWidth(const TCachedFontWidth& value) override { cachedFontWidth_ = value; }
    int32_t GetDefaultColWidth() override;
    void SetDefaultColWidth(int32_t width) override;
    bool GetShowFormulas() override;
    void SetShowFormulas(bool value) override;
    TZvFont GetDefaultFont() override;
    double GetWidthCorrection() override { return widthCorrection_; }
    void SetWidthCorrection(double value) override;
    double GetHeightCorrection() override { return heightCorrection_; }
    void SetHeightCorrection(double value) override;
    int32_t GetScreenScaling() override;
    void SetScreenScaling(int32_t value) override;

private:
    TXlsFile& file_;
    TCachedFontWidth cachedFontWidth_;
    double widthCorrection_ = 1.0;
    double heightCorrection_ = 1.0;
};

} // namespace zv
