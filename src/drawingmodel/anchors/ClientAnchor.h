#pragma once
// The position of a drawing object on a sheet: two cell corners, each a cell
// and an offset inside it (1/1024 of the column's width, 1/255 of the row's
// height), and the conversions between anchors and pixels at 96 dpi.
//
// Rows and columns are 0-based inside the drawing model, as the OfficeArt
// client anchor stores them, and 1-based at the workbook interface and in
// every pixel conversion here; IncRowCol and DecRowCol convert between the two.
#include <cstdint>
#include <string>

#include "core/RowColSize.h"

namespace zv {

// How an object follows its cells (the OfficeArt client anchor flags);
// other values pass through unchanged.
enum class TZvAnchorType : int32_t {
    MoveAndResize = 0,
    MoveDontResize = 2,
    DontMoveAndDontResize = 3,
};

// The Open XML anchor element an object came in.
enum class TCellAnchorType : int32_t {
    Absolute = 0,
    OneCell = 1,
    TwoCell = 2,
};

// The position of a shape inside its group, as fractions of the group's
// rectangle.
struct TChildAnchor {
    std::u16string ValueTag;  // "n" when set
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    static TChildAnchor Create(double left, double top, double right, double bottom);
    bool IsSet() const { return !ValueTag.empty(); }
    bool IsUnset() const { return ValueTag.empty(); }
    bool Equals(const TChildAnchor& other) const;
    TChildAnchor Copy() const { return *this; }
    void Clear() { *this = TChildAnchor(); }
};

struct TClientAnchor {
    // Body length of the OfficeArt client anchor record written for an anchor.
    static constexpr int32_t ClientAnchorRecordLength = 18;
    static constexpr int32_t MaxDx = 1024;
    static constexpr int32_t MaxDy = 255;

    bool InChartSheet = false;  // corners are chart coordinates: no range check
    TZvAnchorType AnchorType = TZvAnchorType::MoveAndResize;
    int32_t Col1 = 0;
    int32_t Dx1 = 0;
    int32_t Row1 = 0;
    int32_t Dy1 = 0;
    int32_t Col2 = 0;
    int32_t Dx2 = 0;
    int32_t Row2 = 0;
    int32_t Dy2 = 0;
    std::u16string ValueTag;  // non-empty when the anchor holds a value
    TCellAnchorType CellAnchorKind = TCellAnchorType::Absolute;
    TChildAnchor ChildAnchor;

    // Every field zero, tag "n", two-cell kind, no child anchor.
    static void Initialize(TClientAnchor& anchor);
    // Every field zero, no tag: unset.
    static void Clear(TClientAnchor& anchor);
    // Unset, with -1 for both corners' rows and columns.
    static TClientAnchor CreateUnset();
    // Rows must lie in 0..MaxRow + 1 and columns in 0..MaxColumn + 1 (so both
    // the 0-based and the 1-based last cell pass), else ZvErr 3 or 4 with the
    // value, rows first. Offsets are clamped.
    static TClientAnchor Create(TZvAnchorType anchorType, int32_t row1, int32_t dy1, int32_t col1, int32_t dx1,
                                int32_t row2, int32_t dy2, int32_t col2, int32_t dx2);
    // The same; a chart-sheet anchor takes any values.
    static TClientAnchor CreateFull(bool inChartSheet, TZvAnchorType anchorType, int32_t row1, int32_t dy1,
                                    int32_t col1, int32_t dx1, int32_t row2, int32_t dy2, int32_t col2, int32_t dx2);
    // An object of a size in pixels whose top-left lies (x, y) pixels into
    // (row, col); 1-based. One that would end past the sheet's last row or
    // column is moved back onto the sheet. Without sizes: ZvErr 2.
    static TClientAnchor CreateFromSize(TZvAnchorType anchorType, int32_t row, int32_t y, int32_t col, int32_t x,
                                        int32_t height, int32_t width, IRowColSize* sizes);
    // Both corners given as cells and pixel offsets into them; with normalize,
    // offsets beyond a cell move the corner on to the cell they fall in.
    static TClientAnchor CreateFromAbsolute(TZvAnchorType anchorType, int32_t row1, int32_t y1, int32_t col1,
                                            int32_t x1, int32_t row2, int32_t y2, int32_t col2, int32_t x2,
                                            IRowColSize* sizes, bool normalize);

    bool IsSet() const { return !ValueTag.empty(); }
    bool IsUnset() const { return ValueTag.empty(); }

    // Offsets as stored, held inside 0..1024 and 0..255 both ways.
    int32_t GetDx1() const { return ClampDx(Dx1); }
    int32_t GetDy1() const { return ClampDy(Dy1); }
    int32_t GetDx2() const { return ClampDx(Dx2); }
    int32_t GetDy2() const { return ClampDy(Dy2); }
    void SetDx1(int32_t value) { Dx1 = ClampDx(value); }
    void SetDy1(int32_t value) { Dy1 = ClampDy(value); }
    void SetDx2(int32_t value) { Dx2 = ClampDx(value); }
    void SetDy2(int32_t value) { Dy2 = ClampDy(value); }

    // Copies with both corners' rows and columns plus or minus 1.
    TClientAnchor IncRowCol() const;
    TClientAnchor DecRowCol() const;
    TClientAnchor Clone() const { return *this; }
    // Tags, chart-sheet flag, type, the eight corner values and the child
    // anchors; not the anchor kind.
    bool Equals(const TClientAnchor& other) const;
    // The other anchor's area lies inside this one's.
    bool Contains(const TClientAnchor& other) const;

    // Sizes of the anchored area (1-based anchor): in pixels, and its height in
    // twips. Not rounded.
    void CalcSize(IRowColSize& sizes, double& height, double& width) const;
    void CalcPositionAndSize(IRowColSize& sizes, double& top, double& left, double& height, double& width) const;
    double CalcHeightInTwips(IRowColSize& sizes) const;
    // An offset in whole pixels of its (1-based) row or column.
    int32_t Dx1Pixels(IRowColSize& sizes) const;
    int32_t Dy1Pixels(IRowColSize& sizes) const;
    int32_t Dx2Pixels(IRowColSize& sizes) const;
    int32_t Dy2Pixels(IRowColSize& sizes) const;

private:
    static int32_t ClampDx(int32_t v) { return v < 0 ? 0 : v > MaxDx ? MaxDx : v; }
    static int32_t ClampDy(int32_t v) { return v < 0 ? 0 : v > MaxDy ? MaxDy : v; }
};

} // namespace zv
