#pragma once
// How a sheet is shown, read from and written into its view records:
// WINDOW2 options and zooms, PLV, SCL, PANE and the panes' SELECTION
// records. Rows and columns are 0-based here.
#include <cstdint>

#include "model/Window.h"

namespace zv {

// View kinds.
enum : int32_t { ViewNormal = 0, ViewPageLayout = 1, ViewPageBreakPreview = 2 };

struct TSheetView {
    int32_t Kind = ViewNormal;
    bool ShowWhiteSpace = true;
    bool ShowRuler = true;
    int32_t NormalZoom = 0;  // percent; 0 is the default
    int32_t PageLayoutZoom = 0;
    int32_t PageBreakZoom = 0;

    friend bool operator==(const TSheetView&, const TSheetView&) = default;
};

// WINDOW2 option bits.
enum : int32_t {
    W2ShowFormulas = 0x0001,
    W2ShowGridLines = 0x0002,
    W2ShowHeadings = 0x0004,
    W2Frozen = 0x0008,
    W2ShowZeros = 0x0010,
    W2DefaultGridColor = 0x0020,
    W2RightToLeft = 0x0040,
    W2FrozenNoSplit = 0x0100,
    W2PageBreakPreview = 0x0800,
};

// The options a user sets, and the frozen and selection bits they leave.
constexpr int32_t SheetOptionsMask = 0x08F7;

class TSheetViewRecords {
public:
    explicit TSheetViewRecords(TWindow& window) : w_(window) {}

    int32_t GetOptions() const;
    void SetOptions(int32_t options);
    void SetOption(int32_t bit, bool on);
    bool HasOption(int32_t bit) const { return (GetOptions() & bit) != 0; }

    // 2 with the page-break preview bit, else 1 with a PLV in page layout,
    // else 0.
    int32_t ViewKind() const;
    TSheetView GetSheetView() const;
    void SetSheetView(const TSheetView& view);
    // SCL's zoom; 100 without SCL.
    int32_t GetZoom() const;
    // SCL gets the zoom clamped to 10..400, the current view kind's own zoom
    // the stored form (0 stays 0, 1..9 give 10, above 400 gives 400).
    void SetZoom(int32_t zoom);

    // Rows and columns frozen; 0, 0 when panes are not frozen.
    void GetFrozenPanes(int32_t& rows, int32_t& cols) const;
    void FreezePanes(int32_t rows, int32_t cols);
    // The split of unfrozen panes (columns across, rows down as stored).
    void GetSplitWindow(int32_t& horizontal, int32_t& vertical) const;
    void SplitWindow(int32_t horizontal, int32_t vertical);
    // The pane the selection of the sheet lives in: with frozen panes the
    // one holding the cursor, else the top-left pane.
    int32_t CurrentPane() const;
    // The active pane PANE stores while panes are frozen, else 3.
    int32_t ActivePane() const;
    // First visible row and column of a pane (0..3).
    void GetScrollPosition(int32_t pane, int32_t& row, int32_t& col) const;
    void SetScrollPosition(int32_t pane, int32_t row, int32_t col);

    static int32_t ClampStoredZoom(int32_t zoom);
    static int32_t ClampSclZoom(int32_t zoom);

private:
    TWindow2Record& Window2();
    TSCLRecord& Scl();
    // Moves the selection of one pane to another, dropping every other pane's.
    void MoveSelection(int32_t from, int32_t to);
    void CorrectActivePane();
    bool HasZooms() const;

    TWindow& w_;
};

} // namespace zv
