/*
 * Checks how font sizes, row heights and column widths turn into pixels, twips and character
 * counts. A fake sheet supplies the sizes, default font, scaling and corrections through the row
 * and column interface. Functions that have to measure a font store the result in that sheet's
 * cache, and its write counter reveals whether measuring took place. Tests change the fake's
 * fields between calls, so an expectation depends on the state left by the lines before it.
 */
#include <gtest/gtest.h>

#include "core/SheetLimits.h"
#include "drawingmodel/FakeRowColSize.h"
#include "core/ExcelMetrics.h"
#include "core/FontMetrics.h"

namespace zv {
namespace {

using namespace ExcelMetrics;
using test::FakeRowColSize;
using test::MakeFont;

TEST(ExcelMetrics, StandardDefaultFontsAreSevenPixelsWide)
{
    FakeRowColSize sizes;  // Arial 10
    EXPECT_EQ(DefaultCharWidth(sizes), 7);
    EXPECT_DOUBLE_EQ(ColumnWidthDisplayFactor(sizes), 256.0 / 7);
    sizes.ShowFormulas = true;
    // Showing formulas doubles the column widths, so half as many units make up a pixel.
    EXPECT_DOUBLE_EQ(ColumnWidthDisplayFactor(sizes), 128.0 / 7);
    sizes.ShowFormulas = false;
    // The lower-case name must still match the standard font, or the write counter below would not
    // stay at 0.
    sizes.Font = MakeFont(u"calibri", 220);
    EXPECT_EQ(DefaultCharWidth(sizes), 7);
    EXPECT_EQ(sizes.CacheWrites, 0);  // no measuring for the two standard fonts
    // A style takes the font off the short cut; Calibri 11 measures 7 anyway.
    sizes.Font = MakeFont(u"Calibri", 220, 1);
    EXPECT_EQ(DefaultCharWidth(sizes), 7);
    EXPECT_EQ(sizes.CacheWrites, 1);
}

TEST(ExcelMetrics, OtherFontsAreMeasuredOncePerFontAndScaling)
{
    FakeRowColSize sizes;
    sizes.Font = MakeFont(u"Calibri", 240);  // 12 points: 16 pixels per em at 96 dpi
    EXPECT_EQ(DefaultCharWidth(sizes), 8);
    // The repeated call is answered from the cache, which is why one write is expected after two
    // calls.
    EXPECT_EQ(DefaultCharWidth(sizes), 8);
    EXPECT_EQ(sizes.CacheWrites, 1);
    // A space is 463 units of a 2048-unit em, about 3.62 pixels, and unlike the digit width it is
    // not rounded.
    EXPECT_NEAR(DefaultSpaceWidth(sizes), 463.0 * 16 / 2048, 1e-9);

    sizes.ScreenScaling = 150;  // 144 dpi: 24 pixels per em
    // The flag says whether the sheet's screen scaling applies; with false the width is that of 96
    // dpi, whatever ScreenScaling holds.
    EXPECT_EQ(DefaultCharWidthAt(sizes, true), 12);
    EXPECT_EQ(DefaultCharWidthAt(sizes, false), 8);
    EXPECT_EQ(sizes.CacheWrites, 2);

    // At a scaling other than 100 % even Arial 10 is measured.
    sizes.Font = MakeFont(u"Arial", 200);
    // 10 points are 20 pixels per em at 144 dpi. Taking the standard 7 pixels here would make
    // columns too narrow.
    EXPECT_EQ(DefaultCharWidthAt(sizes, true), 11);
    EXPECT_EQ(DefaultCharWidthAt(sizes, false), 7);
}

TEST(ExcelMetrics, FontTableDigitWidths)
{
    struct Case {
        const char16_t* name;
        int32_t twips;
        double pixels;
    };
    // Digit widths come out as whole pixels at 96 dpi, and face names match in either case. A size
    // of zero or less measures 0, which callers must not divide by.
    const Case cases[] = {
        {u"Arial", 160, 6},  {u"Arial", 180, 7},   {u"Arial", 220, 8},     {u"Arial", 240, 9},
        {u"ARIAL", 280, 11}, {u"Calibri", 160, 6}, {u"Calibri", 200, 7},   {u"Calibri", 220, 7},
        {u"Calibri", 280, 10}, {u"Courier New", 200, 8}, {u"Times New Roman", 240, 8},
        {u"No Such Face", 240, 9},  // measured as Arial
        {u"Arial", 0, 0}, {u"Arial", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasureDigitWidth(MakeFont(c.name, c.twips), 96), c.pixels) << c.twips;
}

TEST(ExcelMetrics, AFontWithoutSizeStillGivesColumnsAWidth)
{
    FakeRowColSize sizes;
    sizes.Font = MakeFont(u"Arial", 0);
    // The measured 0 is raised to 1, so the factor below is 256 / 1 and not a division by zero.
    EXPECT_EQ(DefaultCharWidth(sizes), 1);
    EXPECT_DOUBLE_EQ(ColumnWidthDisplayFactor(sizes), 256.0);
    EXPECT_DOUBLE_EQ(ColWidthInPixels(sizes, 3), 2340.0 / 256);
}

TEST(ExcelMetrics, RowAndColumnSizesInPixels)
{
    FakeRowColSize sizes;
    // 15 twips make a pixel here, so 300 twips are 20 pixels and the default 255 are 17.
    sizes.Rows[2] = {300};
    sizes.Rows[3] = {400, true};
    sizes.Cols[4] = {512};
    sizes.Cols[5] = {2925, true};
    EXPECT_DOUBLE_EQ(RowHeightInPixels(sizes, 1), 17.0);  // no ROW record: the default
    EXPECT_DOUBLE_EQ(RowHeightInPixels(sizes, 2), 20.0);
    EXPECT_DOUBLE_EQ(RowHeightInPixels(sizes, 3), 0.0);   // hidden
    EXPECT_DOUBLE_EQ(RowHeightInTwips(sizes, 2), 300.0);
    // Entries are planted just outside the valid rows to show that they are not read: 900 twips
    // would give 60 pixels.
    sizes.Rows[0] = {900};
    sizes.Rows[MaxRow() + 2] = {900};
    EXPECT_DOUBLE_EQ(RowHeightInPixels(sizes, 0), 17.0);  // outside the sheet: the default
    EXPECT_DOUBLE_EQ(RowHeightInPixels(sizes, MaxRow() + 2), 17.0);
    // 512 units are two characters of 7 pixels.
    EXPECT_DOUBLE_EQ(ColWidthInPixels(sizes, 4), 14.0);
    EXPECT_DOUBLE_EQ(ColWidthInPixels(sizes, 5), 0.0);
    EXPECT_DOUBLE_EQ(ColWidthInPixels(sizes, MaxColumn() + 2), 2340.0 * 7 / 256);

    // The grid import's factor is 14.83 twips per pixel, not 15.
    EXPECT_DOUBLE_EQ(RowHeightDisplayFactor(sizes), 14.83);
    EXPECT_NEAR(255 / RowHeightDisplayFactor(sizes), 17.195, 1e-3);
    sizes.HeightCorrection = 1.1;
    EXPECT_DOUBLE_EQ(RowHeightDisplayFactor(sizes), 1.1 * 14.83);
    EXPECT_DOUBLE_EQ(ColumnAutofitFactor(sizes), 33.358);
}

TEST(ExcelMetrics, RowHeightForFont)
{
    struct Case {
        const char16_t* name;
        int32_t twips;
        uint16_t style;
        int32_t height;
    };
    // Heights are twips. Small sizes go through a table in steps, so 50 still gives 105 and 51
    // already 120. For the measured 160: 8.333 x 2355 / 2048 x 20.87 + 5 is 204.99, and the
    // fraction is cut off, giving 204.
    const Case cases[] = {
        {u"Arial", -1, 0, 105},       // undefined font
        {u"Arial", -5000, 0, 105},    // no table entry below the first
        {u"Arial", 50, 0, 105},  {u"Arial", 51, 0, 120},  {u"Arial", 90, 0, 135},
        {u"Arial", 130, 0, 165}, {u"Arial", 150, 0, 180}, {u"Arial", 159, 0, 180},
        {u"Arial", 200, 0, 255}, {u"times new roman", 200, 0, 255},
        // Measured: line spacing at 75 dpi x 20.87 + 5.
        {u"Arial", 160, 0, 204},   // 8.333 px x 2355/2048
        {u"Arial", 200, 1, 254},   // bold Arial 10 is measured too
        {u"Calibri", 220, 0, 296},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowHeightForFont(MakeFont(c.name, c.twips, c.style)), c.height) << c.twips;
    EXPECT_EQ(RowHeightForFont(TZvFont::CreateUndefined()), 105);
    EXPECT_GT(RowHeightForFont(MakeFont(u"Arial", INT32_MAX)), 0);  // saturates, no overflow
}

TEST(ExcelMetrics, ColumnWidthsInCharacters)
{
    EXPECT_EQ(ColWidthFromChars(8), 2340);
    EXPECT_EQ(ColWidthFromChars(10), 2925);
    EXPECT_EQ(ColWidthFromChars(9), 2631);
    // No characters still give a width of 120, not 0.
    EXPECT_EQ(ColWidthFromChars(0), 120);
    // The largest input saturates instead of wrapping to a negative width.
    EXPECT_EQ(ColWidthFromChars(INT32_MAX), INT32_MAX);
    EXPECT_EQ(CharsFromColWidth(2340), 8);
    EXPECT_EQ(CharsFromColWidth(2925), 10);
    EXPECT_EQ(CharsFromColWidth(2631), 9);
    // 12 units more than eight characters need still count as eight.
    EXPECT_EQ(CharsFromColWidth(2352), 8);
}

} // namespace
} // namespace zv
